/*
 * Finds a free name for a capture, writes the file under a hidden name until it is complete, and
 * converts the PC's page into true-colour pixels at the size they are shown. A name from
 * next_capture_name can be the target of write_whole, which lets its callback fill a partial file
 * and then renames it. On the picture side, the output of to_rgb has the form shown_picture takes,
 * and whole_factor supplies the scaler's first enlargement. The functions keep no state between
 * calls.
 */
#include "pc/host/captures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pc/host/scale.h"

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
    // Counting restarts at 1 on each call, so gaps are filled: with 001 and 003 taken, the result
    // is 002.
    for (int i = 1; i < 10000; ++i) {
        char name[96];
        // The precisions bound the name: at most 60 + 1 + 4 + 1 + 8 = 74 characters and the
        // terminator, within the 96 bytes.
        std::snprintf(name, sizeof name, "%.60s-%03d.%.8s", program.c_str(), i, ext.c_str());
        const fs::path path = fs::path(folder) / name;
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name.
        if (fs::exists(fs::symlink_status(path, ec))) continue;
        return path.string();
    }
    *error = "no free name left for " + program + "-NNN." + ext + " in " + folder;
    return {};
}

// For example `/a/x-001.png` becomes `/a/.x-001.part.png`, in the same folder, so the later rename
// stays on one file system.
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
        // This call overwrites `ec`, so the rename's message has to be copied out first.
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
    // The 256 palette entries are widened once here, so the pixel loop only copies three bytes per
    // index.
    for (int i = 0; i < 768; ++i) colours[i] = dac_eight(page.palette[i]);
    uint8_t* o = out->rgb.data();
    for (uint8_t index : page.pixels) {
        const uint8_t* c = &colours[index * 3];
        *o++ = c[0];
        *o++ = c[1];
        *o++ = c[2];
    }
}

int whole_factor(int source_w, int source_h, int width, int height)
{
    // A 320 x 200 source in 1280 x 960 gives min(4, 4) = 4; a window smaller than the source would
    // give 0 and is raised to 1.
    return std::max(1, std::min(width / std::max(1, source_w), height / std::max(1, source_h)));
}

void shown_picture(const RgbPicture& in, int width, int height, Settings::Filter filter, RgbPicture* out)
{
    out->width = std::max(1, width);
    out->height = std::max(1, height);
    out->aspect_w = in.aspect_w;
    out->aspect_h = in.aspect_h;
    out->pointer_width = in.pointer_width;
    // An empty source gives a black picture of the requested size.
    if (in.width <= 0 || in.height <= 0) {
        out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
        return;
    }
    // The window's own scaler, on the words it scales, so that a capture is
    // the window's picture pixel for pixel.
    std::vector<uint32_t> words(static_cast<size_t>(in.width) * in.height);
    const uint8_t* c = in.rgb.data();
    for (uint32_t& w : words) {
        w = (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
        c += 3;
    }
    // The cast to Scaler::Filter below goes by number, so these values must agree in both enums.
    static_assert(static_cast<int>(Settings::Filter::nearest) == static_cast<int>(Scaler::Filter::nearest) &&
                  static_cast<int>(Settings::Filter::smooth) == static_cast<int>(Scaler::Filter::smooth));
    Scaler scaler;
    scaler.set(in.width, in.height, out->width, out->height, whole_factor(in.width, in.height, out->width, out->height),
               static_cast<Scaler::Filter>(filter));
    std::vector<uint32_t> shown(static_cast<size_t>(out->width) * out->height);
    scaler.scale(words.data(), in.width, shown.data(), out->width);
    out->rgb.resize(shown.size() * 3);
    uint8_t* o = out->rgb.data();
    for (uint32_t w : shown) {
        *o++ = static_cast<uint8_t>(w >> 16);
        *o++ = static_cast<uint8_t>(w >> 8);
        *o++ = static_cast<uint8_t>(w);
    }
}

// The height follows from the enlarged width alone: width 320 at factor 3 and 4:3 gives 960 x 720.
void shown_size(int width, int aspect_w, int aspect_h, int factor, int* out_w, int* out_h)
{
    *out_w = width * std::max(1, factor);
    *out_h = *out_w * aspect_h / std::max(1, aspect_w);
}

}  // namespace pc
