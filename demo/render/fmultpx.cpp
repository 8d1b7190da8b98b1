#include "demo/render/fmultpx.h"

#include "demo/render/fmultpx_edges.h"

using namespace fill;

void fastpoly(int count, const int* points)
{
    if (count < 1 || count > max_poly_points) return;
    Chain fwd, bwd;  // outline_chains fills what is used
    outline_chains(count, points, &fwd, &bwd);

    EDGE l{}, r{};
    int li = 0, ri = 0;
    if (!next_edge(fwd.data(), count, &li, &l, true) || !next_edge(bwd.data(), count, &ri, &r, false)) return;
    int y = fwd[0].y;
    SpanRows rows;
    for (;;) {
        const int end = l.yb < r.yb ? l.yb : r.yb;
        if (y < end) {
            rows.add_rows(y, end, &l, &r);
            y = end;
        }
        if ((l.yb == y && !next_edge(fwd.data(), count, &li, &l, true)) ||
            (r.yb == y && !next_edge(bwd.data(), count, &ri, &r, false)))
            break;
    }
    rows.write();
}
