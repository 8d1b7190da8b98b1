#include "pc/host/captures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pc {

namespace fs = std::filesystem;

std::string capture_folder(const Settings& settings, const std::string& pictures)
{
    if (!settings.captures.empty()) return settings.captures;
    return (fs::path(pictures) / "deskvr").string();
}

std::string next_capture_name(const std::string& folder, const std::string& program, const std::string& ext,
                              std::string* error)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        *error = "cannot make the folder " + folder + (ec ? ": " + ec.message() : std::string());
        return {};
    }
    for (int i = 1; i < 10000; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "%.60s-%03d.%.8s", program.c_str(), i, ext.c_str());
        const fs::path path = fs::path(folder) / name;
        if (fs::exists(fs::symlink_status(path, ec))) continue;
        return path.string();
    }
    *error = "no free name left for " + program + "-NNN." + ext + " in " + folder;
    return {};
}

std::string partial_name(const std::string& path)
{
    const fs::path p(path);
    // The extension stays last: writers choose the format by it.
    return (p.parent_path() / ("." + p.stem().string() + ".part" + p.extension().string())).string();
}

bool write_whole(const std::string& path, const std::function<bool(const std::string& to, std::string* error)>& write,
                 std::string* error)
{
    const fs::path target(path);
    const fs::path part = partial_name(path);
    std::error_code ec;
    if (!write(part.string(), error)) {
        fs::remove(part, ec);
        return false;
    }
    fs::rename(part, target, ec);
    if (ec) {
        *error = ec.message();
        fs::remove(part, ec);
        return false;
    }
    return true;
}

void to_rgb(const Picture& page, RgbPicture* out)
{
    out->width = page.width;
    out->height = page.height;
    out->aspect_w = 4;
    out->aspect_h = 3;
    out->pointer_width = page.width;
    out->rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
    uint8_t colours[768];
    for (int i = 0; i < 768; ++i) {
        const uint8_t v = page.palette[i] & 63;
        colours[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
    uint8_t* o = out->rgb.data();
    for (uint8_t index : page.pixels) {
        const uint8_t* c = &colours[index * 3];
        *o++ = c[0];
        *o++ = c[1];
        *o++ = c[2];
    }
}

namespace {

void nearest(const RgbPicture& in, int w, int h, RgbPicture* out)
{
    out->rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const int sy = static_cast<int>(static_cast<int64_t>(y) * in.height / h);
        for (int x = 0; x < w; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * in.width / w);
            const uint8_t* c = in.at(sx, sy);
            uint8_t* o = &out->rgb[(static_cast<size_t>(y) * w + x) * 3];
            o[0] = c[0];
            o[1] = c[1];
            o[2] = c[2];
        }
    }
}

// Bilinear, sampling at pixel centres with the edges held, as a graphics
// card's linear filter does.
void smooth(const RgbPicture& in, int w, int h, RgbPicture* out)
{
    out->rgb.resize(static_cast<size_t>(w) * h * 3);
    const double fx = static_cast<double>(in.width) / w, fy = static_cast<double>(in.height) / h;
    for (int y = 0; y < h; ++y) {
        const double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, in.height - 1.0);
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, in.height - 1);
        const double ty = sy - y0;
        for (int x = 0; x < w; ++x) {
            const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, in.width - 1.0);
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, in.width - 1);
            const double tx = sx - x0;
            const uint8_t *a = in.at(x0, y0), *b = in.at(x1, y0), *c = in.at(x0, y1), *d = in.at(x1, y1);
            uint8_t* o = &out->rgb[(static_cast<size_t>(y) * w + x) * 3];
            for (int k = 0; k < 3; ++k) {
                const double top = a[k] + (b[k] - a[k]) * tx, bottom = c[k] + (d[k] - c[k]) * tx;
                o[k] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ty));
            }
        }
    }
}

}  // namespace

void shown_picture(const RgbPicture& in, int width, int height, Settings::Filter filter, RgbPicture* out)
{
    out->width = std::max(1, width);
    out->height = std::max(1, height);
    out->aspect_w = in.aspect_w;
    out->aspect_h = in.aspect_h;
    out->pointer_width = in.pointer_width;
    if (in.width <= 0 || in.height <= 0) {
        out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
        return;
    }
    switch (filter) {
    case Settings::Filter::nearest: nearest(in, out->width, out->height, out); return;
    case Settings::Filter::smooth: smooth(in, out->width, out->height, out); return;
    case Settings::Filter::sharp: {
        const int factor = std::max(1, std::min(out->width / in.width, out->height / in.height));
        RgbPicture whole;
        whole.width = in.width * factor;
        whole.height = in.height * factor;
        nearest(in, whole.width, whole.height, &whole);
        smooth(whole, out->width, out->height, out);
        return;
    }
    }
}

void shown_size(int width, int aspect_w, int aspect_h, int factor, int* out_w, int* out_h)
{
    *out_w = width * std::max(1, factor);
    *out_h = *out_w * aspect_h / std::max(1, aspect_w);
}

}  // namespace pc
