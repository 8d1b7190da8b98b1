/*
 * Turns a picture into PCX bytes and writes pictures to disk. write_picture refuses text-mode or
 * empty pictures, hands .png paths to write_png and sends other paths through encode_pcx. The
 * encoder treats the pixels as one stream, so a run may cross from one row into the next.
 */
#include "pc/host/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "pc/host/notes.h"


namespace pc {

namespace {

void put16(std::vector<uint8_t>& out, size_t at, int v)
{
    // Low byte first: 319 is stored as 0x3F 0x01.
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void emit_run(std::vector<uint8_t>& out, int count, uint8_t value)
{
    if (count == 0) return;
    // A byte of 0xC0 or more would read as a count, so a lone 0xC5 goes out as 0xC1 0xC5.
    if (count == 1 && value < 0xC0) {
        out.push_back(value);
        return;
    }
    out.push_back(static_cast<uint8_t>(0xC0 + count));
    out.push_back(value);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::vector<uint8_t> encode_pcx(const Picture& pic)
{
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    put16(out, 8, pic.width - 1);
    put16(out, 10, pic.height - 1);
    put16(out, 12, 75);
    put16(out, 14, 75);
    out[64] = 0x13;
    out[65] = 1;
    put16(out, 66, pic.width);
    const size_t n = pic.pixels.size();
    if (n) {
        uint8_t current = pic.pixels[0];
        int count = 1;
        for (size_t i = 1; i < n; ++i) {
            const uint8_t v = pic.pixels[i];
            if (v != current) {
                emit_run(out, count, current);
                current = v;
                count = 1;
            } else if (++count == 63) {
                emit_run(out, count, current);
                // Zero lets the next equal pixel count as one; if a different pixel or the end
                // follows, emit_run writes nothing for it.
                count = 0;
            }
        }
        emit_run(out, count, current);
    }
    out.push_back(12);
    for (uint8_t v : pic.palette) out.push_back(static_cast<uint8_t>(v * 4));
    return out;
}

bool write_picture(const Picture& pic, const std::string& path, std::string* error)
{
    if (!pic.graphics || pic.pixels.empty()) {
        *error = "the screen is in text mode";
        return false;
    }
    const bool png = ends_with_word(path, ".png");
    if (png) return write_png(pic, path, error);
    const std::vector<uint8_t> data = encode_pcx(pic);
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    // Flushing here brings out a late write error while it can still be reported, since the closer
    // drops fclose's result.
    if (!f || std::fwrite(data.data(), 1, data.size(), f.get()) != data.size() || std::fflush(f.get()) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pc
