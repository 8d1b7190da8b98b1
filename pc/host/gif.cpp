/*
 * Turns pages and true-colour pictures into frames of 256 colours and strings them into an
 * animated GIF held in memory. A frame is first reduced to indices and a colour table; the encoder
 * then finds the rectangle that differs from the frame before and packs it with LZW. GifEncoder is
 * used in order: begin, frames, finish, with the bytes taken away at any point between. The first
 * frame brings the header and its colours become the global table, and a later frame carries a
 * table of its own only when its colours differ from that one.
 */
#include "pc/host/gif.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pc {

namespace {

// Low byte first, as GIF stores its numbers; bits above the lowest 16 are dropped.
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

    // Grows `prefix` pixel by pixel while the string is in the table. At the first string that is
    // not, it writes the code of the known part, enters the longer string and starts again from
    // the current pixel. The rectangle is read out of a frame whose rows are `frame.width` apart.
    void encode(const GifFrame& frame, int x0, int y0, int w, int h)
    {
        // The smallest code size: 8 bits for pixels, so codes start at 9.
        out_.push_back(8);
        reset();
        put(clear_code);
        int prefix = -1;
        for (int y = y0; y < y0 + h; ++y) {
            const uint8_t* row = &frame.pixels[static_cast<size_t>(y) * frame.width + x0];
            for (int x = 0; x < w; ++x) {
                const int c = row[x];
                if (prefix < 0) {
                    prefix = c;
                    continue;
                }
                // Prefix and pixel fill at most 20 bits, so a key can't equal `empty`.
                const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | c;
                // The top 13 bits of the product choose the slot. At most 3838 strings (codes 258
                // to 4095) share 8192 slots, so the probing below always reaches a free one.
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
                    // The decoder is one entry behind, so the width grows one entry late: after
                    // code 512 is entered `next_` is 513, and the next code takes 10 bits.
                    if (next_ > (1 << bits_) && bits_ < 12) ++bits_;
                } else {
                    // The table is full. The clear code still goes out at 12 bits; only then does
                    // reset return to 9, in step with the decoder.
                    put(clear_code);
                    reset();
                }
                prefix = c;
            }
        }
        // The last string is still pending; only an empty rectangle has none.
        if (prefix >= 0) put(prefix);
        // The decoder adds one more entry on the last code: its width may grow.
        if (next_ == (1 << bits_) && bits_ < 12) ++bits_;
        put(end_code);
        // The bits left over, fewer than eight, go out in a byte padded with zeros.
        if (nbits_ > 0) byte(static_cast<uint8_t>(acc_));
        flush_block();
        // An empty sub-block ends the image data.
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
        // At most 7 bits wait here and a code adds 12, so 32 bits suffice.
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
        // A block of length zero would end the image early.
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

// Levels of the fixed palette per channel.
constexpr int fixed_red = 6, fixed_green = 7, fixed_blue = 6;

// Adding 127 before the division rounds to the nearest level. With 6 levels, 127 gives 762 / 255 =
// 2 and 128 gives 767 / 255 = 3.
int nearest_level(uint8_t v, int levels) { return (v * (levels - 1) + 127) / 255; }

}  // namespace

void gif_frame_of(const Picture& page, GifFrame* out)
{
    out->width = page.width;
    out->height = page.height;
    out->pixels = page.pixels;
    // Keeps a true-colour picture that reuses this frame from taking over the page's colours.
    out->exact_colours = 0;
    for (int i = 0; i < 768; ++i) out->colours[i] = dac_eight(page.palette[i]);
}

const std::array<uint8_t, 768>& gif_fixed_palette()
{
    static const std::array<uint8_t, 768> palette = [] {
        std::array<uint8_t, 768> p{};
        int i = 0;
        // Blue runs fastest, so an entry's index is (r * 7 + g) * 6 + b; the fallback in
        // gif_frame_of computes the same.
        for (int r = 0; r < fixed_red; ++r)
            for (int g = 0; g < fixed_green; ++g)
                for (int b = 0; b < fixed_blue; ++b, ++i) {
                    p[i * 3] = static_cast<uint8_t>(r * 255 / (fixed_red - 1));
                    p[i * 3 + 1] = static_cast<uint8_t>(g * 255 / (fixed_green - 1));
                    p[i * 3 + 2] = static_cast<uint8_t>(b * 255 / (fixed_blue - 1));
                }
        return p;
    }();
    return palette;
}

// Works in up to two passes over the picture: first with the earlier colours kept, then with none.
// With 200 kept colours, a picture that brings 57 new ones fails the first pass and still fits the
// second.
bool gif_frame_of(const RgbPicture& picture, GifFrame* out)
{
    const size_t n = static_cast<size_t>(picture.width) * picture.height;
    out->width = picture.width;
    out->height = picture.height;
    out->pixels.resize(n);
    // Colours to indices: an open table of 24-bit colours, first the ones
    // the frame before used, so that unchanged pixels keep their indices.
    constexpr int slots = 1024;
    uint32_t keys[slots];
    uint8_t values[slots];
    std::fill(std::begin(keys), std::end(keys), ~0u);
    const auto find = [&](uint32_t c) {
        // The top 10 bits index the 1024 slots. With at most 256 colours in them a free slot is
        // always found, and a 24-bit colour can't equal the empty mark.
        size_t s = (c * 2654435761u) >> 22;
        while (keys[s] != ~0u && keys[s] != c) s = (s + 1) & (slots - 1);
        return s;
    };
    const auto colour = [](const uint8_t* c) { return (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2]; };
    int next = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // The colours of before did not leave room: this frame's alone.
            std::fill(std::begin(keys), std::end(keys), ~0u);
            next = 0;
        } else {
            // The colours of the frame before keep their indices.
            for (; next < out->exact_colours; ++next) {
                const uint32_t c = colour(&out->colours[next * 3]);
                const size_t s = find(c);
                keys[s] = c;
                values[s] = static_cast<uint8_t>(next);
            }
        }
        bool fits = true;
        const uint8_t* p = picture.rgb.data();
        for (size_t i = 0; i < n && fits; ++i, p += 3) {
            const uint32_t c = colour(p);
            const size_t s = find(c);
            if (keys[s] == c) {
                out->pixels[i] = values[s];
                continue;
            }
            // A 257th colour ends the pass; the next one, or the fixed palette, writes the pixels
            // anew from the start.
            if (next == 256) {
                fits = false;
                break;
            }
            keys[s] = c;
            values[s] = static_cast<uint8_t>(next);
            out->colours[next * 3] = p[0];
            out->colours[next * 3 + 1] = p[1];
            out->colours[next * 3 + 2] = p[2];
            out->pixels[i] = static_cast<uint8_t>(next++);
        }
        if (fits) {
            // Stale entries would make equal tables look different to the encoder, which compares
            // all 256.
            for (int i = next; i < 256; ++i) out->colours[i * 3] = out->colours[i * 3 + 1] = out->colours[i * 3 + 2] = 0;
            // Counts the kept colours too, used or not, but not the black filling.
            out->exact_colours = next;
            return true;
        }
    }
    // The fixed palette must not be carried over as the next picture's own colours.
    out->exact_colours = 0;
    out->colours = gif_fixed_palette();
    const uint8_t* p = picture.rgb.data();
    for (size_t i = 0; i < n; ++i, p += 3)
        out->pixels[i] = static_cast<uint8_t>(
            (nearest_level(p[0], fixed_red) * fixed_green + nearest_level(p[1], fixed_green)) * fixed_blue +
            nearest_level(p[2], fixed_blue));
    return false;
}

uint8_t GifEncoder::aspect_byte(int width, int height, int aspect_w, int aspect_h)
{
    // Pixel width over height is (aspect_w / aspect_h) * height / width; the
    // byte holds ratio * 64 - 15.
    const double ratio = static_cast<double>(aspect_w) * height / (static_cast<double>(aspect_h) * width);
    // 320x200 at 4:3 gives 800 / 960 = 0.833, and 0.833 * 64 - 15 rounds to 38. The lower bound is
    // 1 because 0 means that no aspect is given.
    return static_cast<uint8_t>(std::clamp(std::lround(ratio * 64 - 15), 1l, 255l));
}

void GifEncoder::begin(int width, int height, int aspect_w, int aspect_h)
{
    width_ = width;
    height_ = height;
    aspect_w_ = std::max(1, aspect_w);
    aspect_h_ = std::max(1, aspect_h);
    // Makes the next frame write a header. Bytes not yet taken stay in front of it.
    have_last_ = false;
}

void GifEncoder::header(const std::array<uint8_t, 768>& colours)
{
    const char head[] = "GIF89a";
    out_.insert(out_.end(), head, head + 6);
    put16(out_, width_);
    put16(out_, height_);
    out_.push_back(0xF7);  // the first frame's 256 colours, eight bits each
    out_.push_back(0);
    out_.push_back(aspect_byte(width_, height_, aspect_w_, aspect_h_));
    out_.insert(out_.end(), colours.begin(), colours.end());
    // Kept for image(), which compares later tables with it.
    global_ = colours;
    // Looping for ever.
    const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    out_.insert(out_.end(), loop, loop + sizeof loop);
}

void GifEncoder::image(const GifFrame& frame, int x0, int y0, int w, int h)
{
    const bool own_colours = frame.colours != global_;
    out_.push_back(0x2C);
    put16(out_, x0);
    put16(out_, y0);
    put16(out_, w);
    put16(out_, h);
    // 0x87 announces a local table of 256 colours, 0x00 the use of the global one.
    out_.push_back(own_colours ? 0x87 : 0x00);
    if (own_colours) out_.insert(out_.end(), frame.colours.begin(), frame.colours.end());
    Lzw(out_).encode(frame, x0, y0, w, h);
}

void GifEncoder::frame(const Picture& page, int delay_cs)
{
    // A page that is not in graphics mode adds nothing, not even its time.
    if (!page.graphics) return;
    gif_frame_of(page, &page_);
    frame(page_, delay_cs);
}

void GifEncoder::frame(const GifFrame& frame, int delay_cs)
{
    // Frames of another size are dropped without a word, which includes those that come before
    // begin.
    if (frame.width != width_ || frame.height != height_) return;
    if (!have_last_) header(frame.colours);
    // Graphic control: kept in place (the next frame draws over it), shown
    // for its time.
    const uint8_t control[] = {0x21, 0xF9, 4, 1 << 2, static_cast<uint8_t>(delay_cs),
                               static_cast<uint8_t>(delay_cs >> 8), 0, 0};
    out_.insert(out_.end(), control, control + sizeof control);
    int x0 = 0, y0 = 0, x1 = width_ - 1, y1 = height_ - 1;
    // Only the rectangle where the colours shown changed: with the same
    // colour table the indices tell, otherwise the colours they stand for.
    if (have_last_) {
        const bool same = frame.colours == last_.colours;
        // Starts inside out, so that the first changed row sets all four edges.
        x0 = width_, y0 = height_, x1 = -1, y1 = -1;
        for (int y = 0; y < height_; ++y) {
            const size_t row = static_cast<size_t>(y) * width_;
            const uint8_t* a = &frame.pixels[row];
            const uint8_t* b = &last_.pixels[row];
            if (same && !std::memcmp(a, b, static_cast<size_t>(width_))) continue;
            const auto differs = [&](int x) {
                return same ? a[x] != b[x]
                            : std::memcmp(frame.colour_at(row + x), last_.colour_at(row + x), 3) != 0;
            };
            int l = 0, r = width_ - 1;
            while (l < width_ && !differs(l)) ++l;
            // Past this line the row has a difference, which stops the search from the right.
            if (l == width_) continue;
            while (!differs(r)) --r;
            x0 = std::min(x0, l);
            x1 = std::max(x1, r);
            y0 = std::min(y0, y);
            y1 = y;
        }
        if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: one pixel again
    }
    image(frame, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    // Stored whole although only a rectangle was written: the rest of the screen already shows the
    // same colours, so the next comparison holds for every pixel.
    last_ = frame;
    have_last_ = true;
}

void GifEncoder::finish()
{
    if (have_last_) out_.push_back(0x3B);
}

void GifEncoder::take(std::vector<uint8_t>* into)
{
    // The caller's old content is discarded but its memory serves the next bytes. The animation
    // goes on undisturbed.
    into->swap(out_);
    out_.clear();
}

}  // namespace pc
