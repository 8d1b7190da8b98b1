// The solid polygon filler against a plain reference written row by row:
// the same edge walk (16.16 columns that wrap, left ends rounded, right ends
// truncated), the whole bytes of every row, then the left partial bytes,
// then the right ones, each list through the map mask only where it
// changes. For outlines of every kind, on and far off the screen, the
// filler must leave the same planes, the same map mask and the same number
// of port accesses (each one a tick of the emulated clock), whether it
// stores its rows in one pass or, when counting stores or when an event
// falls due among its port writes, in three; an event that fires while it
// fills sees the planes and the map mask as the reference leaves them then.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "demo/render/fmultpx.h"
#include "demo/render/gxsppt.h"
#include "pc/machine.h"
#include "vga_probe.h"

namespace {

namespace ref {

struct Edge {
    uint32_t pos, slope;
    int yb;
};

Edge edge(int ax, int ay, int bx, int by, bool left)
{
    const int dy = by - ay;
    int32_t slope = 0;
    if (dy > 1 && bx != ax) {
        slope = static_cast<int32_t>(static_cast<int64_t>(bx - ax) * 65536 / dy);
        if (slope > 0) ++slope;
    }
    const uint32_t pos = static_cast<uint32_t>(ax) << 16;
    return {left ? pos + 0x8000u : pos, static_cast<uint32_t>(slope), by};
}

struct Piece {
    uint16_t offset, n;  // a run's length, or a partial byte's planes
};

struct Lists {
    std::vector<Piece> whole, left, right;
};

// Row y from column xl to xr (before clipping) into the lists.
void add_row(Lists* lists, int y, int xl, int xr)
{
    if (y < 0 || y > 199) return;
    if (xl < 0) xl = 0;
    if (xr > 319) xr = 319;
    if (xr < xl) return;
    const uint16_t row = static_cast<uint16_t>(80 * y + dpaddr);
    const int bl = xl >> 2, br = xr >> 2;
    uint8_t lmask = static_cast<uint8_t>((0x0F << (xl & 3)) & 0x0F);
    uint8_t rmask = static_cast<uint8_t>(0x0F >> (3 - (xr & 3)));
    if (bl == br) {
        lmask &= rmask;
        rmask = 0x0F;
    }
    const int first = bl + (lmask != 0x0F), last = br - (rmask != 0x0F);
    if (last >= first) lists->whole.push_back({static_cast<uint16_t>(row + first), static_cast<uint16_t>(last - first + 1)});
    if (lmask != 0x0F) lists->left.push_back({static_cast<uint16_t>(row + bl), lmask});
    if (rmask != 0x0F) lists->right.push_back({static_cast<uint16_t>(row + br), rmask});
}

// Moves one side to its next edge going down from vertex *at; false when it
// turns upwards or has gone round.
bool next(const std::vector<int>& p, int step, int* at, int* edges, Edge* e)
{
    const int count = static_cast<int>(p.size()) / 2;
    for (; *edges < count; ++*edges) {
        const int to = (*at + step + count) % count;
        const int dy = p[2 * to + 1] - p[2 * *at + 1];
        if (dy < 0) return false;
        const int from = *at;
        *at = to;
        if (dy > 0) {
            *e = edge(p[2 * from], p[2 * from + 1], p[2 * to], p[2 * to + 1], step > 0);
            ++*edges;
            return true;
        }
    }
    return false;
}

void fill(const std::vector<int>& p)
{
    const int count = static_cast<int>(p.size()) / 2;
    if (count < 1 || count > max_poly_points) return;
    int top = 0;
    for (int i = 1; i < count; ++i)
        if (p[2 * i + 1] <= p[2 * top + 1]) top = i;
    int fa = top, fe = 0, ba = top, be = 0;
    Edge l{}, r{};
    if (!next(p, 1, &fa, &fe, &l) || !next(p, -1, &ba, &be, &r)) return;
    Lists lists;
    int y = p[2 * top + 1];
    for (;;) {
        const int end = l.yb < r.yb ? l.yb : r.yb;
        for (; y < end; ++y) {
            add_row(&lists, y, static_cast<int32_t>(l.pos) >> 16, static_cast<int32_t>(r.pos) >> 16);
            l.pos += l.slope;
            r.pos += r.slope;
        }
        if ((l.yb == y && !next(p, 1, &fa, &fe, &l)) || (r.yb == y && !next(p, -1, &ba, &be, &r))) break;
    }
    int mask = -1;
    auto set = [&mask](int m) {
        if (m != mask) pc::out8(0x3C5, static_cast<uint8_t>(m));
        mask = m;
    };
    if (!lists.whole.empty()) set(0x0F);
    for (const Piece& w : lists.whole) pc::vram_fill(w.offset, 0, w.n);
    for (const Piece& e : lists.left) {
        set(e.n);
        pc::vram_write(e.offset, 0);
    }
    for (const Piece& e : lists.right) {
        set(e.n);
        pc::vram_write(e.offset, 0);
    }
}

}  // namespace ref

std::vector<uint8_t> all_planes()
{
    std::vector<uint8_t> planes;
    planes.reserve(4 * 65536);
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < 65536; ++o) planes.push_back(vga().plane(p, static_cast<uint16_t>(o)));
    return planes;
}

// What an event that falls due while the polygon is filled sees.
struct MidFill {
    bool fired = false;
    uint64_t after = 0;  // port accesses from the start of the fill
    uint64_t start = 0;
    std::vector<uint8_t> planes;
    uint8_t map_mask = 0;
    static void fire(void* owner, uint64_t at)
    {
        auto* m = static_cast<MidFill*>(owner);
        m->fired = true;
        m->after = (at - m->start) / pc::Timeline::port_cost_ns;
        m->planes = all_planes();
        m->map_mask = pc::in8(0x3C5);
    }
};

// All four planes of the whole window, and the map mask.
struct Snapshot {
    std::vector<uint8_t> planes;
    uint8_t map_mask;
    uint64_t port_accesses;
    MidFill mid;
};

class FastpolyReference : public Display {
protected:
    void SetUp() override
    {
        Display::SetUp();
        // Each port access costs a fixed time in the virtual pace, so the
        // clock counts them.
        pace_ = pc::Machine::get().clock().pace();
        pc::Machine::get().set_pace(pc::Timeline::Pace::virtual_time);
    }
    void TearDown() override { pc::Machine::get().set_pace(pace_); }
    pc::Timeline::Pace pace_ = pc::Timeline::Pace::real;

    // With an event due `event_after` port accesses into the fill, if not 0.
    Snapshot draw(const std::vector<int>& points, bool reference, int page, uint64_t event_after = 0)
    {
        clr_page(0, 0x11);
        clr_page(1, 0x22);
        clr_page(2, 0x33);
        setup_hdwe(0);
        load_color(0x5C);
        pc::out8(0x3C5, 0x06);  // a map mask the polygon starts from
        dpaddr = static_cast<uint16_t>(page_size * page);
        pc::Timeline& clock = pc::Machine::get().clock();
        // With interrupts held off, so that a timer tick's handler does not
        // add its port accesses to the count.
        pc::cli();
        const uint64_t t0 = clock.now();
        Snapshot s{};
        s.mid.start = t0;
        pc::Event due(&MidFill::fire, &s.mid);
        if (event_after) clock.schedule(due, t0 + event_after * pc::Timeline::port_cost_ns);
        if (reference) ref::fill(points);
        else fastpoly(static_cast<int>(points.size()) / 2, points.data());
        s.port_accesses = (clock.now() - t0) / pc::Timeline::port_cost_ns;
        if (!s.mid.fired) clock.cancel(due);
        pc::sti();
        s.map_mask = pc::in8(0x3C5);
        s.planes = all_planes();
        reset_hdwe();
        dpaddr = 0;
        return s;
    }

    void expect_same(const std::vector<int>& points, int page = 1)
    {
        std::ostringstream name;
        for (size_t i = 0; i < points.size(); i += 2) name << " (" << points[i] << "," << points[i + 1] << ")";
        const Snapshot want = draw(points, true, page);
        // In one pass, and in three where counting sends stores the
        // general way.
        for (const bool counting : {false, true}) {
            vga().count_stores(counting);
            const Snapshot got = draw(points, false, page);
            vga().count_stores(false);
            const std::string how = counting ? " counting stores" : "";
            EXPECT_EQ(got.map_mask, want.map_mask) << name.str() << how;
            EXPECT_EQ(got.port_accesses, want.port_accesses) << name.str() << how;
            EXPECT_TRUE(got.planes == want.planes) << name.str() << how;
        }
    }

    // An event due after each of the given numbers of port accesses.
    void expect_same_with_event(const std::vector<int>& points, std::initializer_list<uint64_t> afters)
    {
        for (const uint64_t after : afters) {
            const Snapshot want = draw(points, true, 1, after);
            const Snapshot got = draw(points, false, 1, after);
            ASSERT_TRUE(want.mid.fired) << after;
            EXPECT_TRUE(got.mid.fired) << after;
            EXPECT_EQ(got.mid.after, want.mid.after) << after;
            EXPECT_EQ(got.mid.map_mask, want.mid.map_mask) << after;
            EXPECT_TRUE(got.mid.planes == want.mid.planes) << after;
            EXPECT_EQ(got.map_mask, want.map_mask) << after;
            EXPECT_EQ(got.port_accesses, want.port_accesses) << after;
            EXPECT_TRUE(got.planes == want.planes) << after;
        }
    }
};

TEST_F(FastpolyReference, ShapesOnAndAroundTheScreen)
{
    const std::vector<std::vector<int>> shapes = {
        {10, 10, 10, 16, 16, 16, 16, 10},            // a small square
        {12, 10, 9, 13, 12, 16, 15, 13},             // turned, every row in another phase
        {100, 20, 100, 20, 101, 21},                 // one pixel's worth
        {4, 50, 4, 60, 7, 60, 7, 50},                // one whole byte per row
        {5, 50, 5, 60, 6, 60, 6, 50},                // inside one byte
        {3, 70, 3, 80, 8, 80, 8, 70},                // across a byte boundary, no whole byte
        {0, 0, 0, 199, 319, 199, 319, 0},            // the whole screen
        {-50, -50, -50, 400, 500, 400, 500, -50},    // beyond it on every side
        {-30, 100, 160, 260, 350, 100, 160, -60},    // a diamond clipped on four sides
        {160, -500, 40, 100, 300, 150},              // from far above
        {30000, 10, -30000, 20, 30000, 30},          // columns that overflow 16.16 and wrap
        {100, 10, 90, 40, 100, 80, 200, 40, 150, 5}, // five sides
        {50, 50, 80, 60, 40, 70},                    // clockwise: the sides cross
        {20, 20, 20, 20, 20, 20},                    // all one point
        {10, 30, 60, 30},                            // flat
    };
    for (const std::vector<int>& s : shapes) expect_same(s);
    expect_same(shapes[0], 0);
    expect_same(shapes[8], 2);
    expect_same(shapes[7], 3);  // a page that reaches the colour strip
}

TEST_F(FastpolyReference, EventsFallingDueWhileAPolygonIsFilled)
{
    // The whole bytes' mask first, then partial bytes on the left and the
    // right: events due at the first write, in the middle and at the last.
    expect_same_with_event({12, 10, 9, 13, 12, 16, 15, 13}, {1, 2, 4, 6});
    expect_same_with_event({-30, 100, 160, 260, 350, 100, 160, -60}, {1, 3, 50, 150});
}

TEST_F(FastpolyReference, RandomOutlines)
{
    std::mt19937 rng(20261224);
    for (int i = 0; i < 300; ++i) {
        const int n = 3 + static_cast<int>(rng() % 6);
        // Mostly small polygons on the screen, some large, some wild.
        const int spread = i % 10 == 0 ? 2000 : i % 3 == 0 ? 200 : 12;
        const int cx = static_cast<int>(rng() % 360) - 20, cy = static_cast<int>(rng() % 240) - 20;
        std::vector<int> p;
        for (int k = 0; k < n; ++k) {
            p.push_back(cx + static_cast<int>(rng() % (2 * spread + 1)) - spread);
            p.push_back(cy + static_cast<int>(rng() % (2 * spread + 1)) - spread);
        }
        expect_same(p, static_cast<int>(rng() % 3));
        if (HasFailure()) return;
    }
}

}  // namespace
