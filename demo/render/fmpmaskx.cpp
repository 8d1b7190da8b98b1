#include "demo/render/fmpmaskx.h"

#include "demo/render/fmultpx_edges.h"

using namespace fill;

void m_fastpoly(int count, const int* points, int color, int mask, int toggle)
{
    if (count < 1 || count > max_poly_points) return;
    Chain fwd, bwd;  // outline_chains fills what is used
    outline_chains(count, points, &fwd, &bwd);

    EDGE l{}, r{};
    int li = 0, ri = 0;
    if (!next_edge(fwd.data(), count, &li, &l, true) || !next_edge(bwd.data(), count, &ri, &r, false)) return;
    int y = fwd[0].y;

    // The pattern follows the screen's row parity, so that neighbouring
    // polygons line up.
    uint8_t pattern = static_cast<uint8_t>(mask);
    if (y & 1) pattern ^= static_cast<uint8_t>(toggle);
    // Brightness wave: 0..15, 15..0 over 32 rows, phase from the colour and
    // the top row.
    uint8_t wave = static_cast<uint8_t>((color & 0x0F) + ((color >> 8) & 1) * 16 + y);
    const int hue_row = color & 0xF0;

    for (;;) {
        const int end = l.yb < r.yb ? l.yb : r.yb;
        for (; y < end; ++y) {
            const int level = (wave & 0x10) ? 15 - (wave & 0x0F) : (wave & 0x0F);
            pc::vram_read(static_cast<uint16_t>(color_strip + hue_row + level));
            span(y, column(l.pos), column(r.pos), pattern);
            pattern ^= static_cast<uint8_t>(toggle);
            ++wave;
            l.pos += l.slope;
            r.pos += r.slope;
        }
        if (l.yb == y && !next_edge(fwd.data(), count, &li, &l, true)) return;
        if (r.yb == y && !next_edge(bwd.data(), count, &ri, &r, false)) return;
    }
}
