#include "demo/render/ftribltx.h"

#include <array>
#include <cstdint>

#include "demo/render/gxsppt.h"
#include "pc/pc.h"

namespace {

// Map masks by column: the pixels from x to the end of its byte, and from
// the start of its byte to x.
constexpr std::array<uint8_t, 320> left_mask = [] {
    std::array<uint8_t, 320> t{};
    for (int x = 0; x < 320; ++x) t[x] = static_cast<uint8_t>((0x0F << (x & 3)) & 0x0F);
    return t;
}();
constexpr std::array<uint8_t, 320> right_mask = [] {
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

EDGE make_edge(VTX a, VTX b, bool left)
{
    const int dy = b.y - a.y;
    int32_t slope = 0;
    if (dy > 1 && b.x != a.x) {
        slope = static_cast<int32_t>((static_cast<int64_t>(b.x - a.x) << 16) / dy);
        if (slope > 0) ++slope;
    }
    // Left ends round to the nearest column, right ends truncate.
    const uint32_t pos = static_cast<uint32_t>(a.x) << 16;
    return {left ? pos + 0x8000u : pos, static_cast<uint32_t>(slope), b.y};
}

int column(uint32_t pos) { return static_cast<int32_t>(pos) >> 16; }

// Columns xl..xr of one row in the latched colour, whole bytes through the
// map mask. Rows and columns off the screen are not written.
void span(int y, int xl, int xr)
{
    if (y < 0 || y > 199) return;
    if (xl < 0) xl = 0;
    if (xr > 319) xr = 319;
    const int bl = xl >> 2, br = xr >> 2;
    if (xr < xl || br < bl) return;
    const uint16_t row = static_cast<uint16_t>(row_bytes * y + dpaddr);
    if (br == bl) {
        pc::out8(0x3C5, left_mask[xl] & right_mask[xr]);
        pc::vram_write(static_cast<uint16_t>(row + bl), 0);
        return;
    }
    pc::out8(0x3C5, left_mask[xl]);
    pc::vram_write(static_cast<uint16_t>(row + bl), 0);
    if (br - bl > 1) {
        pc::out8(0x3C5, 0x0F);
        pc::vram_fill(static_cast<uint16_t>(row + bl + 1), 0, static_cast<uint32_t>(br - bl - 1));
    }
    pc::out8(0x3C5, right_mask[xr]);
    pc::vram_write(static_cast<uint16_t>(row + br), 0);
}

// Rows y..end - 1 between two edges, which advance row by row.
void rows(int y, int end, EDGE* l, EDGE* r)
{
    for (; y < end; ++y) {
        span(y, column(l->pos), column(r->pos));
        l->pos += l->slope;
        r->pos += r->slope;
    }
}

// Rows and columns as unsigned 16-bit values, rows first.
uint32_t top_key(VTX v) { return static_cast<uint32_t>(static_cast<uint16_t>(v.y)) << 16 | static_cast<uint16_t>(v.x); }

}  // namespace

void fastri(int x1, int y1, int x2, int y2, int x3, int y3)
{
    const std::array<VTX, 3> v = {{{x1, y1}, {x2, y2}, {x3, y3}}};
    int t = 0;
    for (int i = 1; i < 3; ++i)
        if (top_key(v[i]) < top_key(v[t])) t = i;
    // The other two keep their cyclic order: N follows the top, P precedes it.
    const VTX T = v[t], N = v[(t + 1) % 3], P = v[(t + 2) % 3];

    // All on one row, or N on the top row while P is not (the other winding).
    if (N.y == T.y) return;
    if (P.y == T.y) {
        // Flat top: T on the left, P on the right, both running to N.
        EDGE l = make_edge(T, N, true), r = make_edge(P, N, false);
        rows(T.y, N.y, &l, &r);
        return;
    }
    // Both edges leave T: nothing when they lie on one line.
    const int64_t cross = static_cast<int64_t>(N.x - T.x) * (P.y - T.y) - static_cast<int64_t>(P.x - T.x) * (N.y - T.y);
    if (cross == 0) return;
    EDGE l = make_edge(T, N, true), r = make_edge(T, P, false);
    if (N.y == P.y) {
        rows(T.y, N.y, &l, &r);
    } else if (N.y < P.y) {
        rows(T.y, N.y, &l, &r);
        l = make_edge(N, P, true);
        rows(N.y, P.y, &l, &r);
    } else {
        rows(T.y, P.y, &l, &r);
        r = make_edge(P, N, false);
        rows(P.y, N.y, &l, &r);
    }
}
