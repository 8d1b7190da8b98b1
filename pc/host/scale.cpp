/*
 * Resizes a picture with two tables worked out beforehand, one tap per output column and one per
 * output row. set builds the tables, and scale then walks the output rows, asking widened for one
 * or two source rows stretched to the output width and blending them downwards. The stretched rows
 * are kept in two slots, which hold good for a single picture, so set must come before scale.
 */
#include "pc/host/scale.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// a and b mixed, b counting `w`/256, each of the three channels at once.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w)
{
    // Red and blue share one multiplication: the weights add up to 256, so blue grows to 16 bits
    // at most and stays below red. Half of 0 and 255 gives 255 * 128 >> 8 = 127.
    const uint32_t rb = ((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8;
    const uint32_t g = ((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w) >> 8;
    return (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

}  // namespace

std::vector<Scaler::Tap> Scaler::axis(int source, int out, int whole, Filter filter)
{
    std::vector<Tap> taps(static_cast<size_t>(std::max(0, out)));
    if (source <= 0 || out <= 0) return taps;
    if (filter == Filter::nearest) {
        for (int o = 0; o < out; ++o)
            taps[o] = {static_cast<uint16_t>((2 * int64_t{o} + 1) * source / (2 * int64_t{out})), 0};
        return taps;
    }
    // With source 2, out 5 and whole 2, the taps come out as 0, 0, 0 blended by 128, 1, 1: only
    // the pixel across the edge is mixed.
    const int k = filter == Filter::sharp ? std::max(1, whole) : 1;
    const int64_t n = int64_t{source} * k;  // pixels of the picture made larger
    for (int o = 0; o < out; ++o) {
        // The centre of output pixel o in the larger picture, in 1/256ths.
        int64_t p = (2 * int64_t{o} + 1) * n * 256 / (2 * int64_t{out}) - 128;
        p = std::max<int64_t>(p, 0);
        int64_t i = p >> 8;
        uint16_t w = static_cast<uint16_t>(p & 255);
        // Past the last centre there is no next pixel. A tap with a weight therefore has from + 1
        // inside the source, which widened and scale rely on.
        if (i >= n - 1) {
            i = n - 1;
            w = 0;
        }
        const int from = static_cast<int>(i / k);
        // Inside one whole pixel the colour does not change.
        if ((i + 1) / k == from) w = 0;
        taps[o] = {static_cast<uint16_t>(from), w};
    }
    return taps;
}

void Scaler::set(int source_w, int source_h, int out_w, int out_h, int whole, Filter filter)
{
    cols_ = axis(source_w, out_w, whole, filter);
    rows_ = axis(source_h, out_h, whole, filter);
    same_width_ = out_w == source_w;
    for (const Tap& t : cols_) same_width_ = same_width_ && t.weight == 0;
    for (auto& l : lines_) l.resize(cols_.size());
    line_row_[0] = line_row_[1] = -1;
}

const uint32_t* Scaler::widened(const uint32_t* source, int source_pitch, int row, int slot)
{
    const uint32_t* src = source + static_cast<size_t>(row) * source_pitch;
    if (same_width_) return src;
    if (line_row_[slot] == row) return lines_[slot].data();
    // The row below the last one blended is the next one on top.
    if (slot == 0 && line_row_[1] == row) {
        // After rows 3 and 4 come 4 and 5: swapping the buffers reuses row 4 without copying it.
        // This is why scale asks for the upper row first.
        std::swap(lines_[0], lines_[1]);
        std::swap(line_row_[0], line_row_[1]);
        return lines_[0].data();
    }
    uint32_t* dst = lines_[slot].data();
    for (size_t x = 0; x < cols_.size(); ++x) {
        const Tap t = cols_[x];
        dst[x] = t.weight ? blend(src[t.from], src[t.from + 1], t.weight) : src[t.from];
    }
    line_row_[slot] = row;
    return dst;
}

void Scaler::rows_of(int from, int to, int* first, int* last) const
{
    *first = 0;
    *last = -1;
    // Source rows never go backwards down the table, so two forward walks suffice. A blended row
    // also counts for the source row below its own.
    const int n = out_h();
    int y = 0;
    while (y < n && rows_[y].from + (rows_[y].weight ? 1 : 0) < from) ++y;
    *first = y;
    while (y < n && rows_[y].from <= to) ++y;
    *last = y - 1;
}

void Scaler::scale(const uint32_t* source, int source_pitch, uint32_t* out, int out_pitch, int first, int last)
{
    line_row_[0] = line_row_[1] = -1;  // a new picture
    const size_t w = cols_.size();
    if (last < 0 || last >= out_h()) last = out_h() - 1;
    for (int y = std::max(0, first); y <= last; ++y) {
        const Tap t = rows_[y];
        // The offset counts from `first` itself, as `out` points at that row even when `first` is
        // above the picture.
        uint32_t* dst = out + static_cast<size_t>(y - first) * out_pitch;
        if (!t.weight) {
            std::memcpy(dst, widened(source, source_pitch, t.from, 0), w * sizeof *dst);
            continue;
        }
        const uint32_t* a = widened(source, source_pitch, t.from, 0);
        const uint32_t* b = widened(source, source_pitch, t.from + 1, 1);
        for (size_t x = 0; x < w; ++x) dst[x] = blend(a[x], b[x], t.weight);
    }
}

}  // namespace pc
