// The render pipeline: back faces, depth and window clipping, object
// culling, sort order, the storage limits, mirrored winding, the light
// cosine, picking on a rendered frame and no allocation per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <span>
#include <vector>

#include "demo/render/color256.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/pipeline.h"
#include "demo/render/pipeline_arena.h"
#include "demo/render/render.h"
#include "tests/scenes/render_scenes.h"
#include "vga_probe.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer run-time: called on every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

// ---- Allocations made on this thread while counting -------------------------
thread_local bool counting = false;
std::atomic<int> allocations{0};

#if defined(__SANITIZE_ADDRESS__)
void on_malloc(const volatile void*, size_t)
{
    if (counting) ++allocations;
}
void on_free(const volatile void*) {}
[[maybe_unused]] const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#endif

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n)
{
    if (counting) ++allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t s)
{
    if (counting) ++allocations;
    return __libc_calloc(n, s);
}
extern "C" void* realloc(void* p, size_t n)
{
    if (counting) ++allocations;
    return __libc_realloc(p, n);
}
#endif

namespace {

using Point = std::array<int32_t, 3>;

// The viewer's default view: eye at (0, 0, -1000) looking along +z, zoom 9,
// window 0..319 x 0..200.
VIEW test_view()
{
    VIEW v = scenes::viewer_base_view();
    compute_view_factors(&v);
    return v;
}

struct Vtx {
    int32_t sx, sy, pz;
};

std::vector<Vtx> outline(const DPOLY* d)
{
    std::vector<Vtx> v;
    for (int k = 0; k < d->count; ++k) {
        const TVERTEX* t = dpoly_points(d)[k];
        v.push_back({t->sx, t->sy, t->pz});
    }
    return v;
}

const DPOLY* drawn(int i) { return static_cast<const DPOLY*>(vispolys[i].ptr); }

// Index in its object of the polygon drawn i-th.
int drawn_index(int i)
{
    const POLYGON* p = drawn(i)->polygon;
    return static_cast<int>(p - p->object->polys);
}

std::vector<int> drawn_indices()
{
    std::vector<int> v;
    for (int i = 0; i < npols; ++i) v.push_back(drawn_index(i));
    return v;
}

// Facing the default eye: counter-clockwise in x right, y up.
std::vector<int> tri(int a, int b, int c) { return {a, b, c}; }

class Pipeline : public Display {
protected:
    void SetUp() override
    {
        Display::SetUp();
        setup_render();
        list = new_objlist();
        view = test_view();
        default_depth_sort = 0x0300;
    }
    void TearDown() override
    {
        while (OBJECT* o = list->head) {
            remove_from_objlist(list, o);
            delete_obj(o);
        }
        std::free(list);
        reset_render();
    }

    OBJECT* add(const std::vector<Point>& pts, const std::vector<std::vector<int>>& polys, unsigned sorting = 0,
                unsigned color = 0x0F0A)
    {
        OBJECT* o = new_obj(static_cast<int>(pts.size()), static_cast<int>(polys.size()), "test");
        set_object_sorting(o, sorting);
        for (const Point& p : pts) add_vertex(o, p[0], p[1], p[2]);
        for (const auto& ids : polys) {
            POLYGON* p = add_poly(o, color, static_cast<int>(ids.size()));
            for (int i : ids) add_point(o, p, i);
        }
        compute_obj(o);
        add_to_objlist(list, o);
        return o;
    }

    // A regular n-gon of radius r round (x, y, z), facing the eye.
    OBJECT* add_ngon(int n, int32_t x, int32_t y, int32_t z, double r)
    {
        std::vector<Point> pts;
        std::vector<int> ids;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            pts.push_back({x + static_cast<int32_t>(std::lround(r * std::cos(a))),
                           y + static_cast<int32_t>(std::lround(r * std::sin(a))), z});
            ids.push_back(k);
        }
        return add(pts, {ids});
    }

    OBJLIST* list = nullptr;
    VIEW view{};
};

TEST_F(Pipeline, BackFacesAreNeverDrawnLinesFaceBothWays)
{
    // A front face, the same turned away, two lines, and a face edge-on to
    // the eye (its plane holds the eye).
    add({{-40, -40, 0}, {40, -40, 0}, {-40, 40, 0}, {0, -40, 0}, {0, 40, 0}, {0, 0, 100}},
        {tri(0, 1, 2), tri(0, 2, 1), {0, 1}, {1, 0}, tri(3, 4, 5)});
    for (const int16_t flags : {int16_t{0}, VIEW_WIREFRAME}) {
        view.flags = flags;
        clr_page(0, 0);
        render(list, &view);
        EXPECT_EQ(wireframe, flags ? 1 : 0);
        std::vector<int> drawn = drawn_indices();
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, (std::vector<int>{0, 2, 3})) << flags;
        // Inside the front triangle: filled, or only outlined in wireframe.
        EXPECT_EQ(pixel(0, 140, 90), flags ? 0 : 0xF0) << flags;
    }
}

TEST_F(Pipeline, HitherTurnsATriangleIntoAQuadrilateralWithTheSameCutOnBothSides)
{
    view.hither = 100;
    // A lies 50 in front of the eye, nearer than hither; the edge A-B is
    // shared by two triangles walking it in opposite directions.
    add({{0, 0, -950}, {50, 0, 0}, {0, 50, 0}, {25, -50, 0}}, {tri(0, 1, 2), tri(1, 0, 3), {0, 1}});
    render(list, &view);
    ASSERT_EQ(npols, 3);
    const Vtx* cut_ab[2] = {};
    std::vector<Vtx> first, second;
    for (int i = 0; i < npols; ++i) {
        const std::vector<Vtx> v = outline(drawn(i));
        int at_hither = 0;
        for (const Vtx& t : v) at_hither += t.pz == 400;
        if (drawn_index(i) == 2) {
            // The line from the plane to its far end.
            ASSERT_EQ(v.size(), 2u);
            EXPECT_EQ(at_hither, 1);
            EXPECT_EQ(v[0].pz, 400);
            EXPECT_EQ(v[1].pz, 4000);
            continue;
        }
        EXPECT_EQ(v.size(), 4u);
        EXPECT_EQ(at_hither, 2);
        (drawn_index(i) == 0 ? first : second) = v;
    }
    // Triangle 0 is A, B, C: its cut of A-B comes first. Triangle 1 is B, A, D:
    // its cut of B-A comes second, after B.
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    cut_ab[0] = &first[0];
    cut_ab[1] = &second[1];
    EXPECT_EQ(cut_ab[0]->pz, 400);
    EXPECT_EQ(cut_ab[0]->sx, cut_ab[1]->sx);
    EXPECT_EQ(cut_ab[0]->sy, cut_ab[1]->sy);
}

TEST_F(Pipeline, YonDropsWholePolygonsAndLeavesStraddlersUnclipped)
{
    view.yon = 2000;  // world z 1000
    add({{-40, -40, 1500}, {40, -40, 1500}, {-40, 40, 1500}, {-40, -40, 500}, {40, -40, 500}},
        {tri(0, 1, 2), tri(3, 4, 2)});
    render(list, &view);
    ASSERT_EQ(drawn_indices(), std::vector<int>{1});
    const std::vector<Vtx> v = outline(drawn(0));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2].pz, 4 * 2500);
}

TEST_F(Pipeline, OutcodesRejectAndAWindowCornerIsCutByTwoStages)
{
    // Wholly right of the window, and one reaching past its top-right corner.
    add({{200, 0, 0}, {300, 0, 0}, {200, 50, 0}, {60, 40, 0}, {300, 40, 0}, {60, 300, 0}},
        {tri(0, 1, 2), tri(3, 4, 5)});
    render(list, &view);
    ASSERT_EQ(drawn_indices(), std::vector<int>{1});
    const std::vector<Vtx> v = outline(drawn(0));
    ASSERT_EQ(v.size(), 4u);
    int on_top = 0, on_right = 0, corner = 0;
    for (const Vtx& t : v) {
        EXPECT_GE(t.sx, 0);
        EXPECT_LE(t.sx, 319 * 4);
        EXPECT_GE(t.sy, 0);
        EXPECT_LE(t.sy, 200 * 4);
        on_top += t.sy == 0;
        on_right += t.sx == 319 * 4;
        corner += t.sx == 319 * 4 && t.sy == 0;
    }
    EXPECT_EQ(on_top, 2);
    EXPECT_EQ(on_right, 2);
    EXPECT_EQ(corner, 1);
}

// An object whose sphere (radius 10) lies `gap` beyond a side plane at
// depth 1000: with gap > 0 it is culled before it makes even a sort entry.
TEST_F(Pipeline, SpheresJustOutsideASidePlaneAreCulled)
{
    // A back face, so that the object's only trace is its whole-object entry.
    OBJECT* o = add({{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}, {tri(0, 1, 2)}, 0x0100);
    const double unit = 1 << 29;
    struct Side {
        const char* name;
        int32_t c, m;
        int sign;     // -1: the plane bounds the negative side
        bool along_y;
    };
    const Side sides[] = {{"left", view.left_c, view.left_m, -1, false},
                          {"right", view.right_c, view.right_m, +1, false},
                          {"bottom", view.bottom_c, view.bottom_m, -1, true},
                          {"top", view.top_c, view.top_m, +1, true}};
    for (const Side& s : sides)
        for (const int gap : {3, -3}) {
            // Where m * u + c * 1000 (or c * 1000 - m * u) is -(10 + gap) in plane units.
            const double u = s.sign * ((10 + gap) * unit + s.c * 1000.0) / s.m;
            o->sphx = s.along_y ? 0 : static_cast<int32_t>(std::lround(u));
            o->sphy = s.along_y ? static_cast<int32_t>(std::lround(u)) : 0;
            o->sphz = 0;
            o->sphr = 10;
            visobjs[0].ptr = nullptr;
            render(list, &view);
            EXPECT_EQ(visobjs[0].ptr == o, gap < 0) << s.name << " " << gap;
        }
}

TEST_F(Pipeline, ObjectsSortByDepthPointAndPolygonsByTheirFarthestVertex)
{
    // Inserted near, far, middle; each object has a nearer and a farther triangle.
    for (const int z : {0, 1000, 500})
        add({{-60, 0, z}, {-20, 0, z}, {-60, 40, z}, {20, 0, z + 100}, {60, 0, z + 100}, {20, 40, z + 100}},
            {tri(0, 1, 2), tri(3, 4, 5)}, 0x0300);
    render(list, &view);
    ASSERT_EQ(npols, 6);
    std::vector<int32_t> depths;
    for (int i = 0; i < npols; ++i) depths.push_back(vispolys[i].depth);
    EXPECT_EQ(depths, (std::vector<int32_t>{8400, 8000, 6400, 6000, 4400, 4000}));
    for (int i = 0; i < npols; i += 2) {
        EXPECT_EQ(drawn(i)->polygon->object, drawn(i + 1)->polygon->object);
        EXPECT_EQ(drawn_index(i), 1);
    }
}

TEST_F(Pipeline, ManyPolygonsSortFarToNear)
{
    std::vector<Point> pts;
    std::vector<std::vector<int>> polys;
    uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245 + 12345;
        const int32_t z = static_cast<int32_t>(seed >> 16) % 3000 + (i % 3 ? 0 : 700);
        pts.push_back({(i % 20) * 8 - 80, (i / 20) * 8 - 80, z});
        polys.push_back({i});
    }
    add(pts, polys);
    render(list, &view);
    ASSERT_EQ(npols, 400);
    for (int i = 1; i < npols; ++i) ASSERT_GE(vispolys[i - 1].depth, vispolys[i].depth) << i;
    std::vector<bool> seen(400);
    for (int i = 0; i < npols; ++i) seen[drawn_index(i)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 400);
}

TEST_F(Pipeline, PolygonDepthFollowsTheSortWord)
{
    // Vertex depths 1000, 1100 and 1200 in quarter units: 4000, 4400, 4800.
    OBJECT* o = add({{-40, -40, 0}, {40, -40, 100}, {-40, 40, 200}}, {tri(0, 1, 2)});
    const std::pair<unsigned, int32_t> cases[] = {
        {0x0000, 4800}, {0x0300, 4800}, {0x0002, 4400}, {0x0302, 4400}, {0x0001, INT32_MAX}, {0x0301, INT32_MAX}};
    for (const auto& [word, depth] : cases) {
        set_object_sorting(o, word);
        render(list, &view);
        ASSERT_EQ(npols, 1) << word;
        EXPECT_EQ(vispolys[0].depth, depth) << std::hex << word;
        EXPECT_EQ(drawn(0)->depth, depth) << std::hex << word;
    }
}

TEST_F(Pipeline, The1501stPolygonIsDroppedAndGatheringStops)
{
    // Listed second: a triangle that never gets its turn.
    add({{-40, -40, 0}, {40, -40, 0}, {-40, 40, 0}}, {tri(0, 1, 2)});
    // Listed first: 1600 points in the window, each a polygon of its own.
    std::vector<Point> pts;
    std::vector<std::vector<int>> polys;
    for (int i = 0; i < 1600; ++i) {
        pts.push_back({(i % 40) * 4 - 80, (i / 40) * 4 - 80, 100 + i % 7});
        polys.push_back({i});
    }
    add(pts, polys);
    render(list, &view);
    ASSERT_EQ(npols, MAX_SORT_ENTRIES);
    std::vector<bool> seen(1600);
    for (int i = 0; i < npols; ++i) {
        EXPECT_EQ(drawn(i)->count, 1);
        ASSERT_EQ(drawn(i)->polygon->object, list->head);
        seen[drawn_index(i)] = true;
    }
    for (int i = 0; i < 1600; ++i) EXPECT_EQ(seen[i], i < 1500) << i;
}

TEST_F(Pipeline, VerticesThatNoDrawnPolygonUsesTakeNoRoomInTheArena)
{
    // 1500 one-point polygons fill most of the arena with their records and
    // vertices; 2000 more vertices, in no polygon, would not fit beside them.
    std::vector<Point> pts;
    std::vector<std::vector<int>> polys;
    for (int i = 0; i < 1500; ++i) {
        pts.push_back({(i % 40) * 4 - 80, (i / 40) * 4 - 80, 100});
        polys.push_back({i});
    }
    for (int i = 0; i < 2000; ++i) pts.push_back({i % 50, i / 50, 200});
    static_assert(1500 * (arena_polygon_bytes(1) + ARENA_TVERTEX_BYTES) + ARENA_MARGIN <= ARENA_SIZE);
    static_assert(1500 * arena_polygon_bytes(1) + 3500 * ARENA_TVERTEX_BYTES > ARENA_SIZE);
    add(pts, polys);
    render(list, &view);
    ASSERT_EQ(npols, 1500);
    std::vector<bool> seen(1500);
    for (int i = 0; i < npols; ++i) seen[drawn_index(i)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1500);
}

TEST_F(Pipeline, AnOutlineOverTwentyVerticesIsDroppedWithoutOverrun)
{
    OBJECT* o = new_obj(41, 3, "gons");
    for (const int n : {20, 21})
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            add_vertex(o, static_cast<int32_t>(std::lround(60 * std::cos(a))),
                       static_cast<int32_t>(std::lround(60 * std::sin(a))), 0);
        }
    POLYGON* p20 = add_poly(o, 0x0F0A, 20);
    for (int k = 0; k < 20; ++k) add_point(o, p20, k);
    POLYGON* p21 = add_poly(o, 0x0F0A, 21);
    for (int k = 0; k < 21; ++k) add_point(o, p21, 20 + k);
    POLYGON* p3 = add_poly(o, 0x0F0A, 3);
    for (const int k : {0, 5, 10}) add_point(o, p3, k);
    compute_obj(o);
    set_object_sorting(o, 0);
    add_to_objlist(list, o);
    render(list, &view);
    // The 20-gon is drawn; the 21-gon is dropped and ends the frame's gathering.
    EXPECT_EQ(drawn_indices(), std::vector<int>{0});
    EXPECT_EQ(drawn(0)->count, 20);
}

TEST_F(Pipeline, PolygonsBeyondTheRoomForDrawingRecordsAreDrawnFromTheirOutlines)
{
    // 750 squares of 16 points (the last corner listed 13 times), each in
    // a colour of its own: more points than the frame keeps beside the arena,
    // fewer than the arena holds. The first 650 lie on a 20 x 20 grid at
    // depth 0, about two to a square; the last 100, which find no room, on
    // a 10 x 10 grid nearer the eye, drawn over them.
    OBJECT* o = new_obj(21 * 21 + 11 * 11, 750, "squares");
    for (int r = 0; r <= 20; ++r)
        for (int c = 0; c <= 20; ++c) add_vertex(o, (c - 10) * 5, (10 - r) * 5, 0);
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c <= 10; ++c) add_vertex(o, (c - 5) * 5, (5 - r) * 5, -100);
    for (int i = 0; i < 750; ++i) {
        const bool near = i >= 650;
        const int n = near ? i - 650 : i % 400, side = near ? 10 : 20;
        const int v = (near ? 21 * 21 : 0) + (n / side) * (side + 1) + n % side;
        POLYGON* p = add_poly(o, static_cast<unsigned>(0x0F00 | (16 + i % 240)), 16);
        for (const int k : {v + side + 1, v + side + 2, v + 1}) add_point(o, p, k);
        for (int times = 0; times < 13; ++times) add_point(o, p, v);
    }
    compute_obj(o);
    // The repeated corner leaves the normal to be set here: towards the eye.
    for (int i = 0; i < 750; ++i) {
        o->polys[i].nx = o->polys[i].ny = 0;
        o->polys[i].nz = -(1 << 29);
    }
    set_object_sorting(o, 0);
    add_to_objlist(list, o);
    clr_page(0, 0);
    render(list, &view);
    ASSERT_EQ(npols, 750);
    int outlined = 0;
    for (int i = 0; i < npols; ++i) {
        if (vispolys[i].drawn >= 0) continue;
        ++outlined;
        EXPECT_GE(drawn_index(i), 650);
    }
    EXPECT_GT(outlined, 0);
    const std::vector<uint8_t> frame = page_pixels(0);
    // The same polygons in the same order, every one from its outline.
    clr_page(0, 0);
    user_setup_blitter();
    for (int i = 0; i < npols; ++i) submit_poly(drawn(i), vispolys[i].depth);
    user_reset_blitter();
    EXPECT_EQ(page_pixels(0), frame);
    EXPECT_GT(std::count(frame.begin(), frame.end(), uint8_t{0}), 0);
    EXPECT_LT(std::count(frame.begin(), frame.end(), uint8_t{0}), 64000 - 10000);
}

TEST_F(Pipeline, MirroredViewsReverseTheWindingOnlyForOneFlip)
{
    // A triangle right of the centre, filled whatever the mirroring, and
    // shown on the mirrored side when flipped left to right.
    add({{20, -20, 0}, {60, -20, 0}, {20, 20, 0}}, {tri(0, 1, 2)});
    struct Case {
        int16_t orientation;
        int x;  // a column inside the drawn triangle
    };
    for (const Case c : {Case{0, 200}, Case{FLIP_X, 118}, Case{FLIP_Y, 200}, Case{FLIP_X | FLIP_Y, 118}}) {
        view.orientation = c.orientation;
        clr_page(0, 0);
        render(list, &view);
        ASSERT_EQ(npols, 1);
        EXPECT_EQ(pixel(0, c.x, 100), 0xF0) << c.orientation;
    }
}

TEST_F(Pipeline, LightCosine)
{
    // A triangle in the plane z = 0 facing -z; its first vertex at the origin.
    add({{0, 0, 0}, {40, 0, 0}, {0, 40, 0}}, {tri(0, 1, 2)});
    const POLYGON* p = &list->head->polys[0];
    struct Case {
        int32_t lx, ly, lz;
        int lo, hi;
    };
    // Facing the light 128, away -128, to within the square-root table's steps.
    for (const Case c : {Case{0, 0, 0, 127, 127}, Case{0, 0, -5000, 127, 129}, Case{0, 0, -3, 127, 129},
                         Case{0, 0, 9000, -129, -127}, Case{5000, 0, 0, -1, 1}, Case{3000, 0, -3000, 89, 92}}) {
        view.light_x = c.lx;
        view.light_y = c.ly;
        view.light_z = c.lz;
        render(list, &view);
        const int k = poly_cosine(p);
        EXPECT_GE(k, c.lo) << c.lx << " " << c.ly << " " << c.lz;
        EXPECT_LE(k, c.hi) << c.lx << " " << c.ly << " " << c.lz;
    }
}

// Each frame's colours are those the colour model gives for the polygons as
// they stand, whatever was kept from the frame before: after each thing
// lighting reads changes alone (each change moves some colour), and after
// everything is put back.
TEST_F(Pipeline, ColoursFollowEveryChangeOfWhatLightingReads)
{
    OBJECT* o = add({{-60, -40, 0}, {-20, -40, 8}, {-40, 0, 4}, {20, -40, 0}, {60, -40, 18}, {40, 0, 6},
                     {-20, 20, 0}, {20, 20, 12}, {0, 60, 2}},
                    {tri(0, 1, 2), tri(3, 4, 5), tri(6, 7, 8)});
    const uint16_t words[] = {0x1AC0, 0x25A0, 0x3770};  // cosine-lit, metal, glass
    for (int i = 0; i < 3; ++i) o->polys[i].color = words[i];
    view.light_x = 2000;
    view.light_y = 3000;
    view.light_z = -4000;
    std::vector<int> last;
    auto expect_fresh = [&](const char* after) {
        render(list, &view);
        ASSERT_EQ(npols, 3) << after;
        std::vector<int> colours(3);
        for (int i = 0; i < npols; ++i) {
            const POLYGON* p = drawn(i)->polygon;
            colours[drawn_index(i)] = user_poly_color(p, p->color, 0);
            EXPECT_EQ(drawn(i)->color, colours[drawn_index(i)])
                << after << ": polygon " << drawn_index(i) << " colour word " << std::hex << p->color;
        }
        EXPECT_NE(colours, last) << after << " moved no colour: the case shows nothing";
        last = colours;
    };
    expect_fresh("the first frame");
    const VIEW first_view = view;
    const std::vector<POLYGON> first(o->polys, o->polys + 3);
    const VERTEX first_vertex = o->verts[0];
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the light moved in x", [&] { view.light_x = -9000; }},
        {"the light moved in y", [&] { view.light_y = -30000; }},
        {"the light moved in z", [&] { view.light_z = 9000; }},
        {"the view put back", [&] { view = first_view; }},
        {"a first vertex moved in x", [&] { o->verts[0].x += 3000; }},
        {"a first vertex moved in y", [&] { o->verts[0].y -= 5000; }},
        {"a first vertex moved in z", [&] { o->verts[0].z += 2000; }},
        {"the vertex put back", [&] { o->verts[0] = first_vertex; }},
        {"the normals turned in x", [&] { for (POLYGON& p : std::span(o->polys, 3)) p.nx += 1 << 28; }},
        {"the normals turned in y", [&] { for (POLYGON& p : std::span(o->polys, 3)) p.ny -= 1 << 28; }},
        {"the normals turned in z", [&] { for (POLYGON& p : std::span(o->polys, 3)) p.nz += 1 << 27; }},
        {"the colour words changed", [&] { for (int i = 0; i < 3; ++i) o->polys[i].color = words[(i + 1) % 3]; }},
        {"the object turned", [&] {
             MATRIX m;
             make_matrix(m, 10L << 16, 15L << 16, 0, 5, -4, 0);
             apply_matrix(o, m);
         }},
        {"everything put back", [&] {
             std::copy(first.begin(), first.end(), o->polys);
             for (int i = 0; i < o->nverts; ++i) {
                 o->verts[i].x = o->verts[i].ox;
                 o->verts[i].y = o->verts[i].oy;
                 o->verts[i].z = o->verts[i].oz;
             }
         }},
    };
    for (const Step& step : steps) {
        step.change();
        expect_fresh(step.what);
    }
}

TEST_F(Pipeline, OneVertexPolygonsInsideTheWindowAreDrawnAsPoints)
{
    add({{0, 0, 0}, {500, 0, 0}}, {{0}, {1}});
    render(list, &view);
    ASSERT_EQ(drawn_indices(), std::vector<int>{0});
    ASSERT_EQ(drawn(0)->count, 1);
    EXPECT_EQ(dpoly_points(drawn(0))[0]->sx, 159 * 4);
    EXPECT_EQ(dpoly_points(drawn(0))[0]->sy, 100 * 4);
}

TEST_F(Pipeline, PickingFindsTheFrontObjectOfTheLastFrame)
{
    // A small square in front of a large one, both round the view's centre.
    OBJECT* back = add({{-80, -60, 200}, {80, -60, 200}, {80, 60, 200}, {-80, 60, 200}}, {{0, 1, 2, 3}});
    OBJECT* front = add({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, {{0, 1, 2, 3}});
    render(list, &view);
    ASSERT_EQ(npols, 2);
    int poly = -1, vert = -1;
    EXPECT_EQ(where_screen_pt(&poly, &vert, 159, 100), front);
    EXPECT_EQ(poly, 0);
    // Nearest on screen to a point up and right of the centre: vertex 2 (20, 20).
    EXPECT_EQ(where_screen_pt(&poly, &vert, 175, 90), front);
    EXPECT_EQ(vert, 2);
    EXPECT_EQ(where_screen_pt(nullptr, nullptr, 230, 100), back);
    EXPECT_EQ(where_screen_pt(&poly, &vert, 300, 10), nullptr);
    // Hidden objects are not drawn, so not found.
    front->oflags |= OBJ_HIDDEN;
    render(list, &view);
    EXPECT_EQ(where_screen_pt(nullptr, nullptr, 159, 100), back);
}

TEST_F(Pipeline, NothingIsAllocatedPerFrame)
{
    // Clipping at hither and at the window, lit surfaces, a whole-object sort.
    view.hither = 100;
    add({{0, 0, -950}, {50, 0, 0}, {0, 50, 0}}, {tri(0, 1, 2)}, 0x0300, 0x11FF);
    add({{60, 40, 0}, {300, 40, 0}, {60, 300, 0}}, {tri(0, 1, 2)}, 0x0000, 0x2F80);
    add_ngon(12, -40, -40, 100, 30);
    render(list, &view);  // the first frame may settle anything lazy below
    // The count sees an allocation made while counting.
    static void* volatile probe;
    allocations = 0;
    counting = true;
    probe = std::malloc(16);
    counting = false;
    std::free(probe);
    ASSERT_EQ(allocations.load(), 1);

    allocations = 0;
    counting = true;
    for (int i = 0; i < 10; ++i) render(list, &view);
    counting = false;
    EXPECT_EQ(npols, 3);
    EXPECT_EQ(allocations.load(), 0);
}

TEST(PipelineSetup, RenderBeforeSetupDrawsNothing)
{
    reset_render();
    OBJLIST list{};
    const VIEW v = test_view();
    render(&list, &v);
    EXPECT_EQ(npols, 0);
    EXPECT_EQ(vispolys, nullptr);
}

}  // namespace
