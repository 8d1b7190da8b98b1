#include "demo/render/fmultpx.h"

#include "demo/render/fmultpx_edges.h"

using namespace fill;

namespace {

// One side of the outline walked down from the top vertex, forwards through
// the points (the left side) or backwards (the right side), over at most
// count edges: the walk of next_edge() on a chain, without copying the chain.
template <bool Forwards>
struct Side {
    const int* first;  // the outline's first point
    const int* last;   // its last point
    const int* at;     // the point the side has reached
    int left;          // edges not passed yet
    VTX from;          // point `at`

    Side(const int* p, int n, int top)
        : first(p), last(p + 2 * (n - 1)), at(p + 2 * top), left(n), from{p[2 * top], p[2 * top + 1]}
    {
    }

    // Moves to the next edge going down, passing over horizontal ones. False
    // when the side turns upwards or has gone round the whole outline.
    bool next(EDGE* e)
    {
        for (; left > 0; --left) {
            const int* to;
            if constexpr (Forwards) to = at == last ? first : at + 2;
            else to = at == first ? last : at - 2;
            const VTX a = from, b{to[0], to[1]};
            const int dy = b.y - a.y;
            if (dy < 0) return false;
            at = to;
            from = b;
            if (dy > 0) {
                *e = make_edge(a, b, Forwards);
                --left;
                return true;
            }
        }
        return false;
    }
};

// The rows between the two sides, top down from row y, each stretch
// between two edges handed to rows.add.
template <class Rows>
[[gnu::always_inline]] inline void walk(Side<true>& fwd, Side<false>& bwd, EDGE l, EDGE r, int y, Rows& rows)
{
    for (;;) {
        const int end = l.yb < r.yb ? l.yb : r.yb;
        if (y < end) {
            Stretch s;
            if (screen_stretch(y, end, &l, &r, &s)) rows.add(s);
            y = end;
        }
        if ((l.yb == y && !fwd.next(&l)) || (r.yb == y && !bwd.next(&r))) break;
    }
}

}  // namespace

void fastpoly(int count, const int* points)
{
    if (count < 1 || count > max_poly_points) return;
    // The top vertex: the last one with the smallest row; and the lowest row.
    int top = 0, highest = points[1], bottom = points[1];
    for (int i = 1; i < count; ++i) {
        const int y = points[2 * i + 1];
        if (y <= highest) {
            top = i;
            highest = y;
        }
        if (y > bottom) bottom = y;
    }
    Side<true> fwd(points, count, top);
    Side<false> bwd(points, count, top);

    EDGE l{}, r{};
    if (!fwd.next(&l) || !bwd.next(&r)) return;
    const int y = points[2 * top + 1];
    // At most one map mask for the whole bytes, and one for each end of
    // every row the polygon can have on the screen.
    const int rows = (bottom < 200 ? bottom : 200) - (y > 0 ? y : 0);
    pc::LatchRows out;
    if (pc::vram_latch_rows(&out, 1 + 2 * static_cast<uint32_t>(rows > 0 ? rows : 0))) {
        LatchSpans spans(out);
        walk(fwd, bwd, l, r, y, spans);
        spans.finish();
    } else {
        SpanRows spans;
        walk(fwd, bwd, l, r, y, spans);
        spans.write();
    }
}
