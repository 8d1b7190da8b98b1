// The pieces the polygon fillers share: the map masks of partial bytes,
// edges walked in 16.16 columns with the edge rules (left ends rounded,
// right ends truncated), the two outline chains from the top vertex, and
// one span of a row written through the map mask.
#pragma once

#include <array>
#include <cstdint>

#include "demo/render/fmultpx.h"
#include "demo/render/gxsppt.h"
#include "demo/world/mathinit.h"
#include "pc/pc.h"

namespace fill {

// Map masks by column: the pixels from x to the end of its byte, and from
// the start of its byte to x.
inline constexpr std::array<uint8_t, 320> left_mask = [] {
    std::array<uint8_t, 320> t{};
    for (int x = 0; x < 320; ++x) t[x] = static_cast<uint8_t>((0x0F << (x & 3)) & 0x0F);
    return t;
}();
inline constexpr std::array<uint8_t, 320> right_mask = [] {
    std::array<uint8_t, 320> t{};
    for (int x = 0; x < 320; ++x) t[x] = static_cast<uint8_t>(0x0F >> (3 - (x & 3)));
    return t;
}();

struct VTX {
    int x, y;
};

// One edge being walked: 16.16 column (kept unsigned so that it wraps
// rather than overflows on wild input), its step per row, its last row + 1.
struct EDGE {
    uint32_t pos;
    uint32_t slope;
    int yb;
};

// Reciprocals of the row counts of edges on the screen: floor(2^64 / d) + 1,
// with which the high word of n * r is n / d exactly for every n < 2^32.
inline constexpr int reciprocal_rows = 256;
inline constexpr std::array<uint64_t, reciprocal_rows> row_reciprocal = [] {
    std::array<uint64_t, reciprocal_rows> t{};
    for (int d = 2; d < reciprocal_rows; ++d) t[d] = UINT64_MAX / static_cast<uint64_t>(d) + 1;
    return t;
}();

// (dx << 16) / dy, truncated towards zero, for dy > 1; without a division
// for the edges a screen can hold.
inline int32_t edge_slope(int64_t dx, int dy)
{
    const int64_t n = dx * 65536;
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    if (dy < reciprocal_rows && magnitude < (uint64_t{1} << 32)) {
        const uint64_t q = high_word(magnitude, row_reciprocal[dy]);
        return static_cast<int32_t>(n < 0 ? 0 - q : q);
    }
    return static_cast<int32_t>(n / dy);
}

inline EDGE make_edge(VTX a, VTX b, bool left)
{
    const int dy = b.y - a.y;
    int32_t slope = 0;
    if (dy > 1 && b.x != a.x) {
        slope = edge_slope(b.x - a.x, dy);
        if (slope > 0) ++slope;
    }
    // Left ends round to the nearest column, right ends truncate.
    const uint32_t pos = static_cast<uint32_t>(a.x) << 16;
    return {left ? pos + 0x8000u : pos, static_cast<uint32_t>(slope), b.y};
}

inline int column(uint32_t pos) { return static_cast<int32_t>(pos) >> 16; }

// Columns xl..xr of one row in the latched colour, whole bytes through the
// map mask ANDed with the plane pattern (0x0F: every plane). Rows and
// columns off the screen are not written.
inline void span(int y, int xl, int xr, uint8_t pattern = 0x0F)
{
    if (y < 0 || y > 199) return;
    if (xl < 0) xl = 0;
    if (xr > 319) xr = 319;
    const int bl = xl >> 2, br = xr >> 2;
    if (xr < xl || br < bl) return;
    const uint16_t row = static_cast<uint16_t>(row_bytes * y + dpaddr);
    if (br == bl) {
        pc::out8(0x3C5, left_mask[xl] & right_mask[xr] & pattern);
        pc::vram_write(static_cast<uint16_t>(row + bl), 0);
        return;
    }
    // An end byte that is whole goes with the middle ones into one string store.
    const uint8_t whole = pattern & 0x0F, left = left_mask[xl] & pattern, right = right_mask[xr] & pattern;
    int first = bl + 1, last = br - 1;
    if (left == whole) first = bl;
    else {
        pc::out8(0x3C5, left);
        pc::vram_write(static_cast<uint16_t>(row + bl), 0);
    }
    if (right == whole) last = br;
    if (last >= first) {
        pc::out8(0x3C5, whole);
        pc::vram_fill(static_cast<uint16_t>(row + first), 0, static_cast<uint32_t>(last - first + 1));
    }
    if (right != whole) {
        pc::out8(0x3C5, right);
        pc::vram_write(static_cast<uint16_t>(row + br), 0);
    }
}

// The rows of one solid polygon between two edges, y..end - 1 on the screen:
// the edges at the first of them.
struct Stretch {
    uint32_t lpos, lslope, rpos, rslope;
    int16_t y, end;
};

// Rows y..end - 1 between two edges, which advance row by row to `end`
// whether or not the rows are on the screen (positions wrap as they would
// row by row); false when none of the rows is on the screen, else *s holds
// those that are.
inline bool screen_stretch(int y, int end, EDGE* l, EDGE* r, Stretch* s)
{
    const uint32_t lslope = l->slope, rslope = r->slope;
    uint32_t lpos = l->pos, rpos = r->pos;
    const uint32_t all = static_cast<uint32_t>(end) - static_cast<uint32_t>(y);
    l->pos = lpos + lslope * all;
    r->pos = rpos + rslope * all;
    if (y < 0) {
        const uint32_t skip = 0u - static_cast<uint32_t>(y);
        lpos += lslope * skip;
        rpos += rslope * skip;
        y = 0;
    }
    if (end > 200) end = 200;
    if (y >= end) return false;
    *s = {lpos, lslope, rpos, rslope, static_cast<int16_t>(y), static_cast<int16_t>(end)};
    return true;
}

// Each row of a stretch as f(offset, xl, xr, rows): its first byte's offset
// on the draw page and its columns clipped to the screen as span() clips
// them (xr < xl when the row is empty). Between two upright edges every row
// has the same columns: one call for all of them.
template <class Row>
inline void stretch_rows(const Stretch& s, Row f)
{
    uint16_t offset = static_cast<uint16_t>(row_bytes * s.y + dpaddr);
    if ((s.lslope | s.rslope) == 0) {
        const int xl = column(s.lpos), xr = column(s.rpos);
        f(offset, xl < 0 ? 0 : xl, xr > 319 ? 319 : xr, s.end - s.y);
        return;
    }
    uint32_t lpos = s.lpos, rpos = s.rpos;
    for (int y = s.y; y < s.end; ++y, lpos += s.lslope, rpos += s.rslope, offset = static_cast<uint16_t>(offset + row_bytes)) {
        const int xl = column(lpos), xr = column(rpos);
        f(offset, xl < 0 ? 0 : xl, xr > 319 ? 319 : xr, 1);
    }
}

// The spans of one solid polygon are written by map mask as if in three
// passes: the whole bytes of every row, then the partial bytes at the left
// ends, then those at the right ends, so that the mask changes only where
// the edges' column phase does. The rows of a polygon never share a byte, so
// the planes come out as when each row is written in turn; the map mask is
// left as the last piece written set it. Two ways to get there follow.

// Where the VGA takes them so (pc::vram_latch_rows), the rows are stored
// from the latches as they come, in one pass, and the map masks the passes
// would write are written at the end. Kept in a local of the filler, so
// that its counts stay in registers while video memory is stored.
class LatchSpans {
public:
    explicit LatchSpans(const pc::LatchRows& out) : out_(out) {}

    // One stretch's rows stored from the latches, and the map masks each
    // pass would write for them, only where they change: the left ends'
    // never 0x0F, nor the right ends'.
    void add(const Stretch& s)
    {
        stretch_rows(s, [this](uint16_t offset, int xl, int xr, int rows) {
            if (xr < xl) return;
            stored_ = true;
            whole_ |= ((xr + 1) >> 2) > ((xl + 3) >> 2);
            const bool one_byte = (xl ^ xr) < 4;
            const int m = left_mask[xl] & (one_byte ? right_mask[xr] : 0x0F);
            if (m != 0x0F && m != left_last_) {
                ++left_writes_;
                left_last_ = m;
            }
            if (!one_byte && (xr & 3) != 3) {
                const int r = right_mask[xr];
                if (right_last_ < 0) right_first_ = r;
                else if (r != right_last_) ++right_changes_;
                right_last_ = r;
            }
            out_.rows(offset, xl, xr, rows, row_bytes);
        });
    }

    // The map masks of the passes, counted as the clock counts them: the
    // right ends' first one is written unless the left ends (or the whole
    // bytes) left the mask at it.
    void finish() const
    {
        const int before_right = left_writes_ ? left_last_ : whole_ ? 0x0F : -1;
        const uint32_t right_writes = right_last_ < 0 ? 0 : right_changes_ + (right_first_ != before_right);
        const int last = right_last_ >= 0 ? right_last_ : left_writes_ ? left_last_ : 0x0F;
        pc::vram_latch_rows_done((whole_ ? 1 : 0) + left_writes_ + right_writes, static_cast<uint8_t>(last), stored_);
    }

private:
    pc::LatchRows out_;
    bool whole_ = false, stored_ = false;
    int left_last_ = -1, right_first_ = -1, right_last_ = -1;
    uint32_t left_writes_ = 0, right_changes_ = 0;
};

// Elsewhere the rows are kept as stretches until the polygon is walked, and
// written in the three passes through the ports.
class SpanRows {
public:
    void add(const Stretch& s) { stretches_[n_++] = s; }

    void write()
    {
        const int n = n_;
        n_ = 0;
        int mask = -1;
        // The whole bytes: from the first byte the row starts at its first
        // pixel to the last one it ends at its last pixel (none for a row
        // that is empty or inside one byte).
        pass(n, &mask, [](int xl, int xr, Piece* p) {
            const int first = (xl + 3) >> 2, count = ((xr + 1) >> 2) - first;
            *p = {first, count, 0x0F};
            return count > 0;
        });
        // The left ends: a row's first byte unless the row starts it; a row
        // inside one byte goes here unless it covers the byte.
        pass(n, &mask, [](int xl, int xr, Piece* p) {
            if (xr < xl) return false;
            const int m = left_mask[xl] & ((xl ^ xr) < 4 ? right_mask[xr] : 0x0F);
            *p = {xl >> 2, 0, m};
            return m != 0x0F;
        });
        // The right ends: a row's last byte when the row has more than one
        // and does not end it.
        pass(n, &mask, [](int xl, int xr, Piece* p) {
            if (xr < xl || (xl ^ xr) < 4 || (xr & 3) == 3) return false;
            *p = {xr >> 2, 0, right_mask[xr]};
            return true;
        });
    }

private:
    // What a pass writes of a row: count bytes from byte `first` in one
    // string store, or the one byte `first` when count is 0, through the
    // map mask.
    struct Piece {
        int first, count, mask;
    };

    // One pass over the rows of every stretch: the piece `of` finds in each
    // row, if any, written; the rows of an upright stretch all have the
    // same piece.
    template <class Of>
    void pass(int n, int* mask, Of of) const
    {
        auto put = [mask](uint16_t offset, const Piece& p) {
            if (p.mask != *mask) {
                pc::out8(0x3C5, static_cast<uint8_t>(p.mask));
                *mask = p.mask;
            }
            if (p.count) pc::vram_fill(static_cast<uint16_t>(offset + p.first), 0, static_cast<uint32_t>(p.count));
            else pc::vram_write(static_cast<uint16_t>(offset + p.first), 0);
        };
        for (int i = 0; i < n; ++i) {
            stretch_rows(stretches_[i], [&](uint16_t offset, int xl, int xr, int rows) {
                Piece p;
                if (!of(xl, xr, &p)) return;
                put(offset, p);
                // A byte store is a string store of one.
                if (rows > 1)
                    pc::vram_fill_rows(static_cast<uint16_t>(offset + row_bytes + p.first), 0,
                                       static_cast<uint32_t>(p.count ? p.count : 1), static_cast<uint32_t>(rows - 1), row_bytes);
            });
        }
    }

    // A side walks at most every edge of the outline once.
    std::array<Stretch, 2 * max_poly_points> stretches_;
    int n_ = 0;
};

// Moves a chain to its next edge going down, from vertex i of its list on;
// horizontal edges are passed over. False when the chain turns upwards or
// runs out of edges.
inline bool next_edge(const VTX* list, int count, int* i, EDGE* e, bool left)
{
    for (; *i < count; ++*i) {
        const int dy = list[*i + 1].y - list[*i].y;
        if (dy < 0) return false;
        if (dy > 0) {
            *e = make_edge(list[*i], list[*i + 1], left);
            ++*i;
            return true;
        }
    }
    return false;
}

using Chain = std::array<VTX, max_poly_points + 2>;

// The outline from the top vertex (the last one with the smallest row)
// forwards (left side) and backwards (right side), each closed by the top
// vertex again.
inline void outline_chains(int count, const int* points, Chain* fwd, Chain* bwd)
{
    int top = 0;
    for (int i = 0; i < count; ++i)
        if (points[2 * i + 1] <= points[2 * top + 1]) top = i;
    int f = top, b = top;
    for (int k = 0; k <= count; ++k) {
        (*fwd)[k] = {points[2 * f], points[2 * f + 1]};
        (*bwd)[k] = {points[2 * b], points[2 * b + 1]};
        if (++f == count) f = 0;
        if (--b < 0) b = count - 1;
    }
}

}  // namespace fill
