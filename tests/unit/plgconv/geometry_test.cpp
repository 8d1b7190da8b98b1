// Clean-up of parts: joining, degenerate faces, splitting, windings,
// merging and simplification.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "tools/plgconv/geometry.h"

namespace {

using plgconv::Face;
using plgconv::Part;
using plgconv::Vec3;

Part part_of(std::vector<Vec3> verts, std::vector<std::vector<int>> faces, uint16_t color = 0x1FF)
{
    Part p;
    p.verts = std::move(verts);
    for (size_t i = 0; i < p.verts.size(); ++i) p.keys.push_back(static_cast<int64_t>(i));
    for (auto& f : faces) p.faces.push_back(Face{std::move(f), color});
    return p;
}

double area(const Part& p)
{
    double a = 0;
    for (const Face& f : p.faces) a += std::sqrt(plgconv::dot(plgconv::face_normal(p, f), plgconv::face_normal(p, f))) / 2;
    return a;
}

// A unit cube of 12 triangles, front faces as the renderer keeps them.
Part cube_triangles()
{
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 100.0 : -100.0, i & 2 ? 100.0 : -100.0, i & 4 ? 100.0 : -100.0});
    std::vector<std::vector<int>> f;
    for (auto q : {std::array{0, 2, 6, 4}, std::array{1, 5, 7, 3}, std::array{0, 4, 5, 1}, std::array{2, 3, 7, 6},
                   std::array{0, 1, 3, 2}, std::array{4, 6, 7, 5}}) {
        f.push_back({q[0], q[1], q[2]});
        f.push_back({q[0], q[2], q[3]});
    }
    return part_of(v, f);
}

// Every face looks away from the origin.
bool all_outward(const Part& p)
{
    for (const Face& f : p.faces) {
        Vec3 c;
        for (int i : f.idx) c = c + p.verts[i];
        if (plgconv::dot(plgconv::face_normal(p, f), c) <= 0) {
            ADD_FAILURE() << "inward: " << ::testing::PrintToString(f.idx) << " at " << c.x << " " << c.y << " " << c.z;
            return false;
        }
    }
    return true;
}

TEST(Geometry, JoinsVerticesAtOnePlaceAndKeepsTheSourceOrder)
{
    // Vertex 3 repeats vertex 1; vertex 4 is unused; keys put vertex 2 first.
    Part p = part_of({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 0, 0}, {5, 5, 5}}, {{0, 1, 2}, {2, 3, 0}});
    p.keys = {5, 6, 1, 2, 0};
    EXPECT_EQ(plgconv::join_vertices(p), 1);
    ASSERT_EQ(p.verts.size(), 3u);
    EXPECT_EQ(p.verts[0].y, 10);  // key 1
    EXPECT_EQ(p.verts[1].x, 10);  // keys 6 and 2 joined: 2
    EXPECT_EQ(p.faces[0].idx, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(p.faces[1].idx, (std::vector<int>{0, 1, 2}));
}

TEST(Geometry, DropsFacesWithoutArea)
{
    struct Case {
        std::vector<int> idx;
        bool kept;
    } cases[] = {
        {{0, 1, 2}, true},        {{0, 1, 1, 2}, true},  // a repeated point is removed, the face stays
        {{0, 1, 1}, false},       {{0, 1, 3}, false},    // collinear
        {{0, 1, 2, 0, 2}, false}, {{0, 0, 0}, false},   {{0, 1}, true},  // a line is not a face to drop
    };
    for (const Case& k : cases) {
        Part p = part_of({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {20, 0, 0}}, {k.idx});
        EXPECT_EQ(plgconv::drop_degenerate(p), k.kept ? 0 : 1) << ::testing::PrintToString(k.idx);
        EXPECT_EQ(p.faces.size(), k.kept ? 1u : 0u);
    }
}

TEST(Geometry, SplitsWhatTheRendererCannotDrawAndKeepsTheArea)
{
    std::vector<Vec3> circle;
    std::vector<int> ring;
    for (int i = 0; i < 40; ++i) {
        const double a = -2 * std::numbers::pi * i / 40;  // clockwise seen from -z, the viewer's side
        circle.push_back({100 * std::cos(a), 100 * std::sin(a), 0});
        ring.push_back(i);
    }
    // An L of six points, concave at one corner, and a quad bent out of its plane.
    const std::vector<Vec3> l_shape = {{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 10, 0}, {20, 10, 0}, {20, 0, 0}};
    const std::vector<Vec3> bent = {{0, 0, 0}, {0, 100, 0}, {100, 100, 30}, {100, 0, 0}};
    struct Case {
        std::vector<Vec3> v;
        std::vector<int> idx;
        size_t pieces;
    } cases[] = {{circle, ring, 38}, {l_shape, {0, 1, 2, 3, 4, 5}, 4}, {bent, {0, 1, 2, 3}, 2}};
    for (const Case& k : cases) {
        Part p = part_of(k.v, {k.idx});
        const double before = area(p);
        EXPECT_FALSE(plgconv::drawable(p, p.faces[0]));
        EXPECT_EQ(plgconv::split_undrawable(p), 1);
        EXPECT_EQ(p.faces.size(), k.pieces);
        for (const Face& f : p.faces) EXPECT_TRUE(plgconv::drawable(p, f));
        if (k.v.size() != bent.size()) {
            EXPECT_NEAR(area(p), before, 1e-6 * before);
        }
    }
}

TEST(Geometry, TurnsAClosedPieceOutwardAndMendsStrayFaces)
{
    Part p = cube_triangles();
    for (Face& f : p.faces) std::reverse(f.idx.begin(), f.idx.end());  // inside out
    std::swap(p.faces[3].idx[1], p.faces[3].idx[2]);                   // and one face right again
    EXPECT_EQ(plgconv::fix_winding(p), 11);
    EXPECT_TRUE(all_outward(p));
    EXPECT_EQ(plgconv::fix_winding(p), 0);
}

TEST(Geometry, AnOpenSurfaceKeepsTheWindingOfMostOfItsArea)
{
    // Three quads in a row facing +z; the middle one turned the other way.
    Part p = part_of({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {20, 10, 0}, {20, 0, 0}, {30, 10, 0}, {30, 0, 0}},
                     {{0, 1, 2, 3}, {3, 2, 4, 5}, {5, 4, 6, 7}});
    std::reverse(p.faces[1].idx.begin(), p.faces[1].idx.end());
    EXPECT_EQ(plgconv::fix_winding(p), 1);
    for (const Face& f : p.faces) EXPECT_GT(plgconv::face_normal(p, f).z, 0);
}

TEST(Geometry, MergesCoplanarNeighboursOfOneColourIntoConvexPolygons)
{
    Part cube = cube_triangles();
    EXPECT_EQ(plgconv::merge_coplanar(cube), 6);
    ASSERT_EQ(cube.faces.size(), 6u);
    for (const Face& f : cube.faces) {
        EXPECT_EQ(f.idx.size(), 4u);
        EXPECT_TRUE(plgconv::drawable(cube, f));
    }
    EXPECT_TRUE(all_outward(cube));

    // Two colours on one side stay two polygons; an L of one colour stays
    // in convex pieces.
    Part two = cube_triangles();
    two.faces[1].color = 0x2FF;
    plgconv::merge_coplanar(two);
    EXPECT_EQ(two.faces.size(), 7u);
    Part l = part_of({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {20, 10, 0}, {20, 0, 0}, {0, 20, 0}, {10, 20, 0}},
                     {{0, 1, 2, 3}, {3, 2, 4, 5}, {1, 6, 7, 2}});
    plgconv::merge_coplanar(l);
    EXPECT_EQ(l.faces.size(), 2u);
    for (const Face& f : l.faces) EXPECT_TRUE(plgconv::drawable(l, f));
}

TEST(Geometry, SimplifiesToTheBudgetAndKeepsTheColours)
{
    // A sphere of 64 x 32 quads, red above the equator and blue below.
    std::vector<Vec3> v;
    std::vector<std::vector<int>> faces;
    const int around = 64, up = 32;
    for (int i = 0; i <= up; ++i)
        for (int j = 0; j < around; ++j) {
            const double t = std::numbers::pi * i / up, a = 2 * std::numbers::pi * j / around;
            v.push_back({1000 * std::sin(t) * std::cos(a), -1000 * std::cos(t), 1000 * std::sin(t) * std::sin(a)});
        }
    Part p = part_of(v, {});
    for (int i = 0; i < up; ++i)
        for (int j = 0; j < around; ++j) {
            const int a = i * around + j, b = i * around + (j + 1) % around;
            p.faces.push_back(Face{{a, a + around, b + around, b}, static_cast<uint16_t>(i < up / 2 ? 0x1B0F : 0x110F)});
        }
    plgconv::join_vertices(p);
    plgconv::drop_degenerate(p);
    plgconv::fix_winding(p);
    ASSERT_TRUE(all_outward(p));
    std::string method;
    plgconv::simplify(p, 300, &method);
    EXPECT_LE(p.faces.size(), 300u);
    EXPECT_GE(p.faces.size(), 150u);
    EXPECT_EQ(method, "edge collapse");
    std::set<uint16_t> colors;
    for (const Face& f : p.faces) colors.insert(f.color);
    EXPECT_EQ(colors, (std::set<uint16_t>{0x1B0F, 0x110F}));
    // Still a closed ball: every face looks away from its centre.
    plgconv::join_vertices(p);
    EXPECT_TRUE(all_outward(p));
}

}  // namespace
