// Picking and highlighting: the frontmost drawn polygon under a screen
// point, the edge rules of the point-in-outline test, the nearest vertex in
// world space, and the highlight marks.
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"
#include "world_util.h"

namespace {

using world_test::make_object;

// A frame drawn by hand: display polygons over screen outlines given in
// whole pixels, left as the renderer leaves them (quarter pixels, far to near).
class DrawnFrame : public ::testing::Test {
protected:
    // A DPOLY followed directly by its outline, as in the render arena.
    struct Record {
        DPOLY d;
        TVERTEX* points[8];
        TVERTEX tv[8];
    };
    static_assert(offsetof(Record, points) == sizeof(DPOLY));

    void SetUp() override { records.reserve(8); }  // records stay where they are
    void TearDown() override
    {
        npols = 0;
        vispolys = nullptr;
        for (OBJECT* o : objects) delete_obj(o);
    }

    // Draws polygon `poly` of obj with its points at these pixels (one per
    // polygon point, in order); nearer than everything drawn so far.
    void draw(OBJECT* obj, int poly, std::vector<std::pair<int, int>> pixels)
    {
        POLYGON* p = &obj->polys[poly];
        Record& r = records.emplace_back();
        r.d.polygon = p;
        r.d.count = static_cast<int16_t>(pixels.size());
        for (size_t k = 0; k < pixels.size(); ++k) {
            r.tv[k] = TVERTEX{0, 0, 1000, 4 * pixels[k].first, 4 * pixels[k].second, 0, 1};
            r.points[k] = &r.tv[k];
            if (static_cast<int>(k) < p->npoints) p->points[k]->tv = &r.tv[k];
        }
        entries.push_back({&r.d, 0, -1});
        vispolys = entries.data();
        npols = static_cast<int>(entries.size());
    }

    OBJECT* keep(OBJECT* o)
    {
        objects.push_back(o);
        return o;
    }

    std::vector<Record> records;
    std::vector<SORT_ENTRY> entries;
    std::vector<OBJECT*> objects;
};

TEST_F(DrawnFrame, TheFrontTriangleWins)
{
    OBJECT* back = keep(make_object({0, 0, 0, 1, 0, 0, 0, 1, 0}, "back"));
    OBJECT* front = keep(make_object({0, 0, 0, 1, 0, 0, 0, 1, 0}, "front"));
    draw(back, 0, {{100, 50}, {100, 150}, {200, 100}});
    draw(front, 0, {{120, 80}, {120, 120}, {160, 100}});
    int poly = -1, vert = -1;
    EXPECT_EQ(where_screen_pt(&poly, &vert, 125, 100), front);
    EXPECT_EQ(poly, 0);
    EXPECT_EQ(vert, 0);  // (120, 80) and (120, 120) are as near: the first wins
    EXPECT_EQ(where_screen_pt(&poly, &vert, 155, 99), front);
    EXPECT_EQ(vert, 2);
    EXPECT_EQ(where_screen_pt(&poly, &vert, 180, 100), back);
    EXPECT_EQ(vert, 2);
    EXPECT_EQ(where_screen_pt(nullptr, nullptr, 110, 60), back);
    EXPECT_EQ(where_screen_pt(&poly, &vert, 50, 100), nullptr);
}

TEST_F(DrawnFrame, PolygonIndexAndVerticesWithoutAScreenPosition)
{
    OBJECT* o = keep(new_obj(4, 2, "two"));
    for (int k = 0; k < 4; ++k) add_vertex(o, k, 0, 0);
    for (int p = 0; p < 2; ++p) {
        POLYGON* poly = add_poly(o, 0, 3);
        for (int k = 0; k < 3; ++k) add_point(o, poly, p + k);
    }
    draw(o, 1, {{10, 10}, {10, 30}, {30, 20}});
    // Point 0 of the hit polygon has no projected record this frame.
    o->polys[1].points[0]->tv->projected = 0;
    int poly = -1, vert = -1;
    EXPECT_EQ(where_screen_pt(&poly, &vert, 12, 12), o);
    EXPECT_EQ(poly, 1);
    EXPECT_EQ(vert, 1);
}

TEST_F(DrawnFrame, BoundingEdgesAndHorizontalEdges)
{
    OBJECT* o = keep(make_object({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    // A square 10..20 x 10..20, and a triangle with a horizontal top edge.
    draw(o, 0, {{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    const DPOLY* square = &records[0].d;
    const struct {
        int x, y;
        bool in;
    } cases[] = {
        {20, 15, false},  // level with the largest column: outside
        {10, 15, true},   // level with the smallest column: inside
        {15, 20, false},  // the largest row
        {15, 10, true},   // the smallest row, on the top edge
        {15, 15, true},
        {9, 15, false},
    };
    for (const auto& c : cases) EXPECT_EQ(point_in_poly(square, 4 * c.x, 4 * c.y), c.in) << c.x << "," << c.y;

    draw(o, 0, {{10, 10}, {20, 10}, {40, 30}});
    const DPOLY* tri = &records[1].d;
    EXPECT_FALSE(point_in_poly(tri, 4 * 30, 4 * 10));  // level with the top edge, right of it
    EXPECT_TRUE(point_in_poly(tri, 4 * 15, 4 * 10));   // on it
    EXPECT_TRUE(point_in_poly(tri, 4 * 20, 4 * 14));
    EXPECT_FALSE(point_in_poly(tri, 4 * 25, 4 * 14));  // right of the slanted edge
    EXPECT_FALSE(point_in_poly(tri, 4 * 12, 4 * 20));  // left of the slanted edge

    // Level with a vertex: each vertex is counted by one edge only.
    draw(o, 0, {{20, 10}, {10, 20}, {20, 30}, {30, 20}});
    const DPOLY* diamond = &records[2].d;
    EXPECT_TRUE(point_in_poly(diamond, 4 * 15, 4 * 20));
    EXPECT_TRUE(point_in_poly(diamond, 4 * 28, 4 * 20));
    EXPECT_FALSE(point_in_poly(diamond, 4 * 31, 4 * 20));
}

TEST(WherePt, NearestVertexInsideTheBoundingSpheres)
{
    OBJLIST* list = new_objlist();
    // a: centre (0, 0, 0), radius 100, vertex 4 at the centre. b: centre
    // (101, 0, 0), radius 223, vertex 0 just 1 from a's vertex 4.
    OBJECT* a = make_object({-100, 0, 0, 100, 0, 0, 0, 100, 0, 0, -100, 0, 0, 0, 0}, "a");
    OBJECT* b = make_object({1, 0, 0, 1, 200, 0, 1, -200, 0, 201, 0, 0}, "b");
    add_to_objlist(list, b);
    add_to_objlist(list, a);  // list order: a, b
    OBJECT* obj = reinterpret_cast<OBJECT*>(1);
    int vert = -1;

    // On a vertex: distance 0, although b's vertex 0 is only 1 away.
    EXPECT_EQ(where_pt(list, 0, 0, 0, &obj, &vert), 0);
    EXPECT_EQ(obj, a);
    EXPECT_EQ(vert, 4);
    // Only in b's sphere: its nearest vertex, the distance rounded down
    // (sqrt(81 * 81 + 10 * 10) = 81.6).
    EXPECT_EQ(where_pt(list, 120, 10, 0, &obj, &vert), 81);
    EXPECT_EQ(obj, b);
    EXPECT_EQ(vert, 3);
    // Outside every sphere.
    EXPECT_EQ(where_pt(list, 5000, 0, 0, &obj, &vert), 0);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(vert, 0);
    // A hidden object is never found.
    a->oflags |= OBJ_HIDDEN;
    EXPECT_EQ(where_pt(list, 0, 0, 0, &obj, &vert), 1);
    EXPECT_EQ(obj, b);
    EXPECT_EQ(vert, 0);

    while (OBJECT* o = list->head) {
        remove_from_objlist(list, o);
        delete_obj(o);
    }
    del_objlist(list);
}

TEST(Highlight, MarksAndRestoresEveryPolygon)
{
    OBJECT* o = new_obj(3, 3, "h");
    for (int k = 0; k < 3; ++k) add_vertex(o, k, 0, 0);
    const unsigned colours[] = {0x11FF, 0x0007, 0x3A80};
    for (const unsigned c : colours) add_poly(o, c, 1);
    o->oflags = OBJ_HIDDEN;
    highlight_obj(o);
    EXPECT_EQ(o->oflags, OBJ_HIDDEN | OBJ_HIGHLIGHTED);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o->polys[i].color, colours[i] | 0x8000);
    unhighlight_obj(o);
    EXPECT_EQ(o->oflags, OBJ_HIDDEN);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o->polys[i].color, colours[i]);
    delete_obj(o);
}

}  // namespace
