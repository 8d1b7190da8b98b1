#include "demo/render/ftribltx.h"

#include <array>

#include "demo/render/fmultpx_edges.h"

namespace {

using namespace fill;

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
