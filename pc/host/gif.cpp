#include "pc/host/gif.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pc {

namespace {

void put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// LZW with 8-bit pixels, codes of 9 to 12 bits packed from the low bit in
// sub-blocks of up to 255 bytes.
class Lzw {
public:
    explicit Lzw(std::vector<uint8_t>& out) : out_(out) {}

    void encode(const Picture& page, int x0, int y0, int w, int h)
    {
        out_.push_back(8);
        reset();
        put(clear_code);
        int prefix = -1;
        for (int y = y0; y < y0 + h; ++y) {
            const uint8_t* row = &page.pixels[static_cast<size_t>(y) * page.width + x0];
            for (int x = 0; x < w; ++x) {
                const int c = row[x];
                if (prefix < 0) {
                    prefix = c;
                    continue;
                }
                const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | c;
                size_t slot = (key * 2654435761u) >> (32 - hash_bits);
                for (;;) {
                    if (keys_[slot] == empty) break;
                    if (keys_[slot] == key) break;
                    slot = (slot + 1) & (hash_size - 1);
                }
                if (keys_[slot] == key) {
                    prefix = codes_[slot];
                    continue;
                }
                put(prefix);
                if (next_ < 4096) {
                    keys_[slot] = key;
                    codes_[slot] = static_cast<uint16_t>(next_++);
                    if (next_ > (1 << bits_) && bits_ < 12) ++bits_;
                } else {
                    put(clear_code);
                    reset();
                }
                prefix = c;
            }
        }
        if (prefix >= 0) put(prefix);
        // The decoder adds one more entry on the last code: its width may grow.
        if (next_ == (1 << bits_) && bits_ < 12) ++bits_;
        put(end_code);
        if (nbits_ > 0) byte(static_cast<uint8_t>(acc_));
        flush_block();
        out_.push_back(0);
    }

private:
    static constexpr int clear_code = 256, end_code = 257;
    static constexpr int hash_bits = 13, hash_size = 1 << hash_bits;
    static constexpr uint32_t empty = ~0u;

    void reset()
    {
        std::fill(std::begin(keys_), std::end(keys_), empty);
        next_ = 258;
        bits_ = 9;
    }

    void put(int code)
    {
        acc_ |= static_cast<uint32_t>(code) << nbits_;
        nbits_ += bits_;
        while (nbits_ >= 8) {
            byte(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            nbits_ -= 8;
        }
    }

    void byte(uint8_t b)
    {
        block_[block_len_++] = b;
        if (block_len_ == 255) flush_block();
    }

    void flush_block()
    {
        if (!block_len_) return;
        out_.push_back(static_cast<uint8_t>(block_len_));
        out_.insert(out_.end(), block_, block_ + block_len_);
        block_len_ = 0;
    }

    std::vector<uint8_t>& out_;
    uint32_t keys_[hash_size];
    uint16_t codes_[hash_size];
    int next_ = 258, bits_ = 9;
    uint32_t acc_ = 0;
    int nbits_ = 0;
    uint8_t block_[255];
    int block_len_ = 0;
};

}  // namespace

uint8_t GifEncoder::aspect_byte(int width, int height)
{
    // Pixel width over height is (4 / 3) * height / width; the byte holds
    // ratio * 64 - 15.
    const double ratio = 4.0 * height / (3.0 * width);
    return static_cast<uint8_t>(std::clamp(std::lround(ratio * 64 - 15), 1l, 255l));
}

void GifEncoder::begin(int width, int height)
{
    width_ = width;
    height_ = height;
    have_last_ = false;
}

void GifEncoder::header(const std::array<uint8_t, 768>& palette)
{
    const char head[] = "GIF89a";
    out_.insert(out_.end(), head, head + 6);
    put16(out_, width_);
    put16(out_, height_);
    out_.push_back(0xF7);  // the first page's 256 colours, eight bits each
    out_.push_back(0);
    out_.push_back(aspect_byte(width_, height_));
    colour_table(palette);
    global_ = palette;
    // Looping for ever.
    const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    out_.insert(out_.end(), loop, loop + sizeof loop);
}

void GifEncoder::colour_table(const std::array<uint8_t, 768>& palette)
{
    for (uint8_t v : palette) {
        const uint8_t six = v & 63;
        out_.push_back(static_cast<uint8_t>((six << 2) | (six >> 4)));
    }
}

void GifEncoder::image(const Picture& page, int x0, int y0, int w, int h)
{
    const bool own_colours = page.palette != global_;
    out_.push_back(0x2C);
    put16(out_, x0);
    put16(out_, y0);
    put16(out_, w);
    put16(out_, h);
    out_.push_back(own_colours ? 0x87 : 0x00);
    if (own_colours) colour_table(page.palette);
    Lzw(out_).encode(page, x0, y0, w, h);
}

void GifEncoder::frame(const Picture& page, int delay_cs)
{
    if (page.width != width_ || page.height != height_ || !page.graphics) return;
    if (!have_last_) header(page.palette);
    // Graphic control: kept in place (the next frame draws over it), shown
    // for its time.
    const uint8_t control[] = {0x21, 0xF9, 4, 1 << 2, static_cast<uint8_t>(delay_cs),
                               static_cast<uint8_t>(delay_cs >> 8), 0, 0};
    out_.insert(out_.end(), control, control + sizeof control);
    int x0 = 0, y0 = 0, x1 = width_ - 1, y1 = height_ - 1;
    // The same colours as the frame before: only the rectangle that changed
    // (after new colours the frame is drawn whole, as every pixel may look
    // different).
    if (have_last_ && page.palette == last_.palette) {
        x0 = width_, y0 = height_, x1 = -1, y1 = -1;
        for (int y = 0; y < height_; ++y) {
            const uint8_t* a = &page.pixels[static_cast<size_t>(y) * width_];
            const uint8_t* b = &last_.pixels[static_cast<size_t>(y) * width_];
            if (!std::memcmp(a, b, static_cast<size_t>(width_))) continue;
            int l = 0, r = width_ - 1;
            while (a[l] == b[l]) ++l;
            while (a[r] == b[r]) --r;
            x0 = std::min(x0, l);
            x1 = std::max(x1, r);
            y0 = std::min(y0, y);
            y1 = y;
        }
        if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: one pixel again
    }
    image(page, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    last_ = page;
    have_last_ = true;
}

void GifEncoder::finish()
{
    if (have_last_) out_.push_back(0x3B);
}

void GifEncoder::take(std::vector<uint8_t>* into)
{
    into->swap(out_);
    out_.clear();
}

}  // namespace pc
