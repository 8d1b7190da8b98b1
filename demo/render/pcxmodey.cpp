#include "demo/render/pcxmodey.h"

#include <array>
#include <cstdint>

#include "demo/render/gxsppt.h"
#include "pc/pc.h"

namespace {

constexpr int width = 320, height = 200;

// The header of every file written: 320x200, 8 bits, one plane, run-length.
constexpr std::array<uint8_t, 128> pccHeader = [] {
    std::array<uint8_t, 128> h{};
    auto word = [&](int at, int v) {
        h[at] = static_cast<uint8_t>(v);
        h[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    h[0] = 10;  // manufacturer
    h[1] = 5;   // version
    h[2] = 1;   // run-length encoding
    h[3] = 8;   // bits per pixel
    word(8, width - 1);
    word(10, height - 1);
    word(12, 75);
    word(14, 75);
    h[64] = 0x13;
    h[65] = 1;  // colour planes
    word(66, width);
    return h;
}();

constexpr uint8_t palette_marker = 12;

// Buffered output to a file, remembering whether every write went through.
struct OUTBUF {
    std::FILE* file;
    std::array<uint8_t, 4096> data{};
    size_t used = 0;
    bool ok = true;
};

void flush(OUTBUF* o)
{
    if (o->used && std::fwrite(o->data.data(), 1, o->used, o->file) != o->used) o->ok = false;
    o->used = 0;
}

void put(OUTBUF* o, uint8_t b)
{
    if (o->used == o->data.size()) flush(o);
    o->data[o->used++] = b;
}

// A run of n pixels of value v: one byte for a single value below 0xC0, a
// count byte and the value otherwise.
void put_run(OUTBUF* o, int n, uint8_t v)
{
    if (n == 0) return;
    if (n == 1 && v < 0xC0) {
        put(o, v);
        return;
    }
    put(o, static_cast<uint8_t>(0xC0 + n));
    put(o, v);
}

// Buffered input; -1 at the end of the file or on a read error.
struct INBUF {
    std::FILE* file;
    std::array<uint8_t, 4096> data{};
    size_t size = 0, next = 0;
};

int get(INBUF* in)
{
    if (in->next == in->size) {
        in->size = std::fread(in->data.data(), 1, in->data.size(), in->file);
        in->next = 0;
        if (in->size == 0) return -1;
    }
    return in->data[in->next++];
}

uint16_t row_offset(int page, int row) { return static_cast<uint16_t>(page_size * page + row_bytes * row); }

// The rows a file holds by its header, or all of a page when the header is
// not one of a 256-colour run-length image.
int header_rows(const std::array<uint8_t, 128>& h)
{
    if (h[0] != 10 || h[2] != 1 || h[3] != 8) return height;
    const int ymin = h[6] | h[7] << 8, ymax = h[10] | h[11] << 8;
    const int rows = ymax - ymin + 1;
    return rows >= 1 && rows < height ? rows : height;
}

}  // namespace

int save_pcx(std::FILE* file, int page)
{
    if (page < 0 || page > 3) return -1;
    reset_hdwe();
    OUTBUF out{file};
    for (uint8_t b : pccHeader) put(&out, b);

    // The pixels as one stream in row order; runs go on across row ends.
    std::array<uint8_t, width> row{};
    int current = -1, count = 0;
    for (int y = 0; y < height; ++y) {
        const uint16_t base = row_offset(page, y);
        for (int p = 0; p < 4; ++p) {
            pc::out16(0x3CE, static_cast<uint16_t>(p << 8 | 4));  // read map select
            for (int b = 0; b < row_bytes; ++b) row[4 * b + p] = pc::vram_read(static_cast<uint16_t>(base + b));
        }
        for (uint8_t v : row) {
            if (v != current) {
                put_run(&out, count, static_cast<uint8_t>(current));
                current = v;
                count = 1;
            } else if (++count == 63) {
                put_run(&out, count, v);
                count = 0;
            }
        }
    }
    put_run(&out, count, static_cast<uint8_t>(current));

    put(&out, palette_marker);
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        pc::bios_get_dac(i, &r, &g, &b);
        put(&out, static_cast<uint8_t>(r * 4));
        put(&out, static_cast<uint8_t>(g * 4));
        put(&out, static_cast<uint8_t>(b * 4));
    }
    flush(&out);
    return out.ok && !std::ferror(file) ? 0 : -1;
}

int load_pcx(std::FILE* file, int page)
{
    if (page < 0 || page > 3) return -1;
    reset_hdwe();
    INBUF in{file};
    std::array<uint8_t, 128> header{};
    for (uint8_t& b : header) {
        const int c = get(&in);
        if (c < 0) return 0;  // not even a header: nothing to draw
        b = static_cast<uint8_t>(c);
    }
    const int rows = header_rows(header);

    // Decode into one row at a time; a row goes to the page when it is full,
    // plane by plane through the map mask. A partial last row is dropped.
    std::array<uint8_t, width> row{};
    int filled = 0, y = 0;
    while (y < rows) {
        int c = get(&in);
        if (c < 0) break;
        int n = 1;
        if ((c & 0xC0) == 0xC0) {
            n = c & 0x3F;
            c = get(&in);
            if (c < 0) break;
        }
        for (; n > 0 && y < rows; --n) {
            row[filled++] = static_cast<uint8_t>(c);
            if (filled < width) continue;
            const uint16_t base = row_offset(page, y);
            for (int p = 0; p < 4; ++p) {
                pc::out16(0x3C4, static_cast<uint16_t>(1 << (p + 8) | 2));
                for (int b = 0; b < row_bytes; ++b) pc::vram_write(static_cast<uint16_t>(base + b), row[4 * b + p]);
            }
            filled = 0;
            ++y;
        }
    }
    reset_hdwe();
    return 0;
}
