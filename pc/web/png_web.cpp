// PNG pictures in the browser, written at once: the rows go uncompressed
// into stored deflate blocks (the browser's storage holds them, and a
// download is a few hundred kilobytes at most), so no compression library
// is needed.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "pc/host/snapshot.h"

namespace pc {

namespace {

// Builds a complete PNG in memory and then writes it to disk in one go. Both public writers hand
// their pixels to write_png_file, which puts a filter byte before each row, has stored() wrap the
// rows in a zlib stream, and frames each part with chunk(), which adds length and checksum.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverted on entry and exit, so a previous result passed as crc continues the same checksum
    // over more bytes.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length, because the checksum covers the type and data but not the length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(&out[start], out.size() - start));
}

// A zlib stream of stored blocks holding `raw`.
std::vector<uint8_t> stored(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    // The body runs at least once, so empty input still yields a final block of length zero.
    do {
        // A stored block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465, and
        // only the second is marked final.
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // The length is repeated inverted, low byte first like the length itself.
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes; unlike the block lengths it is stored high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    return z;
}

// An 8-bit PNG of `kind` (2 true colour, 3 indexed) from rows of
// `bytes_per_row`, each given a filter byte of none.
bool write_png_file(const std::string& path, int width, int height, uint8_t kind, const uint8_t* pixels,
                    size_t bytes_per_row, const std::vector<uint8_t>& palette, std::string* error)
{
    std::vector<uint8_t> raw;
    raw.reserve((bytes_per_row + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + bytes_per_row * y, pixels + bytes_per_row * (y + 1));
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, kind, 0, 0, 0});
    chunk(out, "IHDR", header);
    // The palette has to come before the image data; true colour passes an empty one and gets no
    // such chunk.
    if (!palette.empty()) chunk(out, "PLTE", palette);
    chunk(out, "IDAT", stored(raw));
    chunk(out, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Flushing here brings out errors of buffered writes while errno still tells the cause.
    const bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size() && std::fflush(f) == 0;
    if (!ok) *error = std::strerror(errno);
    // The file is closed even after a failed write, but then the earlier error message is kept.
    if (f && std::fclose(f) != 0 && ok) {
        *error = std::strerror(errno);
        return false;
    }
    return ok;
}

}  // namespace

bool write_png(const Picture& pic, const std::string& path, std::string* error)
{
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < 768; ++i) palette[i] = dac_eight(pic.palette[i]);
    return write_png_file(path, pic.width, pic.height, 3, pic.pixels.data(), static_cast<size_t>(pic.width), palette,
                          error);
}

bool write_png_rgb(const RgbPicture& pic, const std::string& path, std::string* error)
{
    return write_png_file(path, pic.width, pic.height, 2, pic.rgb.data(), static_cast<size_t>(pic.width) * 3, {},
                          error);
}

}  // namespace pc
