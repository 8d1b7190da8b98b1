// Objects and object lists: construction, normals, bounding spheres,
// accessors, copies, placement and the list operations.
#include <gtest/gtest.h>

#include <cstring>

#include "demo/world/3dsupp.h"
#include "world_util.h"

namespace {

using world_test::make_object;

// Checks objects made of vertices and polygons, from creation to their linking into lists.
// Vertices, normals, sphere centres and depth points exist twice, as object coordinates (names
// with an o in front) and as world coordinates, and placing an object rewrites only the world set.
// Polygons refer to vertices by pointers into their own object's array, which matters when
// copying. Lists link objects through their next member without owning them, so the tests delete
// each object themselves.
class Objects : public ::testing::Test {
protected:
    void SetUp() override { world_test::reset_settings(); }
};

TEST_F(Objects, TriangleNormalComesFromItsOnlyTriple)
{
    OBJECT* t = make_object({0, 0, 0, 0, 100, 0, 100, 0, 0});
    const POLYGON& p = t->polys[0];
    EXPECT_EQ(p.nx, 0);
    EXPECT_EQ(p.ny, 0);
    // The edges are (0, 100, 0) and (100, -100, 0). Their right-handed cross product points along
    // -z, so the normal is the opposite of that product, scaled to 0x20000000.
    EXPECT_EQ(p.nz, 0x20000000);
    EXPECT_EQ(p.onz, 0x20000000);
    delete_obj(t);

    // The other winding faces the other way.
    t = make_object({0, 0, 0, 100, 0, 0, 0, 100, 0});
    EXPECT_EQ(t->polys[0].nz, -0x20000000);
    delete_obj(t);
}

TEST_F(Objects, DegeneratePolygonsGetTheDefaultNormal)
{
    // Two points form no triple, and three equal points have edges of no length. Both still get a
    // normal of unit length, along x.
    OBJECT* two = make_object({0, 0, 0, 5, 5, 5});
    OBJECT* same = make_object({7, 7, 7, 7, 7, 7, 7, 7, 7});
    for (OBJECT* o : {two, same}) {
        EXPECT_EQ(o->polys[0].nx, 0x20000000);
        EXPECT_EQ(o->polys[0].ny, 0);
        EXPECT_EQ(o->polys[0].nz, 0);
        delete_obj(o);
    }
}

TEST_F(Objects, NormalOfAPolygonThatStartsNearlyStraight)
{
    // Points 0, 1, 2 lie on a line: the walk stops at that triple, whose
    // edges are parallel, and the polygon gets the default normal.
    OBJECT* o = make_object({0, 0, 0, 50, 0, 0, 100, 0, 0, 100, 100, 0});
    EXPECT_EQ(o->polys[0].nx, 0x20000000);
    delete_obj(o);
    // A convex quadrilateral uses its last triple; the plane is the same.
    o = make_object({0, 0, 0, 0, 0, 100, 100, 0, 100, 100, 0, 0});
    // The last triple's edges are (100, 0, 0) and (0, 0, -100). Their cross product points along
    // +y and the normal is its opposite, as for the triangle.
    EXPECT_EQ(o->polys[0].ny, -0x20000000);
    EXPECT_EQ(o->polys[0].nx, 0);
    delete_obj(o);
}

TEST_F(Objects, BoundingSphereOfASquare)
{
    OBJECT* sq = make_object({0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 100, 0});
    int32_t x, y, z;
    // The corners are sqrt(5000) = 70.7 from the centre and the radius is cut to 70, so they may
    // lie just outside the sphere.
    EXPECT_EQ(object_bounds(sq, &x, &y, &z), 70);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(sq->osphx, 50);
    EXPECT_EQ(sq->osphy, 50);
    // Default sorting has 0x0200: the depth points are the centre.
    EXPECT_EQ(sq->depx, 50);
    EXPECT_EQ(sq->odepy, 50);
    delete_obj(sq);

    OBJECT* off = make_object({-31, 10, 4, 9, 10, 4, 9, 40, -6});
    // The centre is the middle of the extents, not the mean of the vertices: x runs from -31 to 9,
    // giving -11, where the mean would be about -4.
    EXPECT_EQ(object_bounds(off, &x, &y, &z), 25);  // sqrt(650) from (-11, 25, -1)
    EXPECT_EQ(x, -11);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(z, -1);
    delete_obj(off);
}

TEST_F(Objects, CreationRefusesEmptyAndOversizedCounts)
{
    EXPECT_EQ(new_obj(0, 1, "a"), nullptr);
    EXPECT_EQ(new_obj(1, 0, "a"), nullptr);
    EXPECT_EQ(new_obj(-1, 1, "a"), nullptr);
    // One more than a signed 16-bit count can hold.
    EXPECT_EQ(new_obj(32768, 1, "a"), nullptr);
    OBJECT* o = new_obj(3, 1, "abc");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->sorting, 0x0300);
    EXPECT_STREQ(o->name, "abc");
    // A refused polygon must not use up the only slot, which the next valid call needs.
    EXPECT_EQ(add_poly(o, 7, 0), nullptr);
    EXPECT_EQ(o->npolys, 0);
    ASSERT_NE(add_poly(o, 7, 3), nullptr);
    EXPECT_EQ(add_poly(o, 7, 3), nullptr);  // the polygon array is full
    EXPECT_EQ(o->npolys, 1);
    delete_obj(o);

    // new_obj takes an object's sorting word from this global. The test leaves it changed, so
    // later tests depend on the reset in SetUp.
    default_depth_sort = 2;
    o = new_obj(1, 1, "x");
    EXPECT_EQ(o->sorting, 2);
    delete_obj(o);
}

TEST_F(Objects, FullArraysAreNeverOverrun)
{
    OBJECT* o = new_obj(2, 1, "small");
    // Only the first two calls find room; the other three must leave the count and the array
    // alone.
    for (int i = 0; i < 5; ++i) add_vertex(o, i, i, i);
    EXPECT_EQ(o->nverts, 2);
    POLYGON* p = add_poly(o, 1, 2);
    for (int i = 0; i < 4; ++i) add_point(o, p, 0);
    // The polygon is already full, so its count stays at 2 whatever the index.
    add_point(o, p, 9);
    EXPECT_EQ(p->npoints, 2);
    delete_obj(o);
}

TEST_F(Objects, SortingWordAndDepthPoint)
{
    OBJECT* o = make_object({0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 100, 0});
    // A deliberately wrong depth point shows whether a call recomputes it.
    o->odepx = o->depx = 1;
    set_object_sorting(o, 0x0100);
    EXPECT_EQ(get_object_sorting(o), 0x0100u);
    EXPECT_EQ(o->depx, 1);
    // This value contains the 0x0200 bit and 0x0100 does not, so only now does the depth point
    // move to the sphere's centre.
    set_object_sorting(o, 0x0300);
    EXPECT_EQ(o->depx, 50);
    EXPECT_EQ(o->odepx, 50);
    EXPECT_EQ(o->depy, 50);
    delete_obj(o);
}

TEST_F(Objects, InfoAccessors)
{
    OBJECT* o = make_object({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "thing");
    int nv = 0, np = 0;
    char name[8];
    std::memset(name, 'X', sizeof name);
    get_obj_info(o, &nv, &np, name, 7);
    EXPECT_EQ(nv, 4);
    EXPECT_EQ(np, 1);
    // The explicit length keeps the two zero bytes in the comparison: the name is padded to the
    // given size, and the byte after it stays untouched.
    EXPECT_EQ(std::string(name, 7), std::string("thing\0\0", 7));
    EXPECT_EQ(name[7], 'X');
    get_obj_info(o, &nv, &np, name, 3);  // cut, unterminated
    // Only "thi" is written this time; the n is left from the call before.
    EXPECT_EQ(std::string(name, 4), "thin");
    get_obj_info(o, &nv, &np, nullptr, 0);

    unsigned color = 0;
    int npoints = 0, verts[4] = {-1, -1, -1, -1};
    // The limit of 2 bounds the indices written, while npoints still reports all 4, so a caller
    // can tell that the list was cut.
    get_poly_info(o, 0, &color, &npoints, verts, 2);
    EXPECT_EQ(color, 0x0F0Au);
    EXPECT_EQ(npoints, 4);
    EXPECT_EQ(verts[0], 0);
    EXPECT_EQ(verts[1], 1);
    EXPECT_EQ(verts[2], -1);

    set_poly_color(o, 0, 0x9123);
    get_poly_info(o, 0, &color, &npoints, verts, 4);
    EXPECT_EQ(color, 0x9123u);
    EXPECT_EQ(verts[3], 3);

    int32_t x, y, z;
    // Changes the world coordinate alone; the object coordinate stays 7 until copy_world_to_object
    // overwrites it.
    o->verts[2].x = 70;
    get_vertex_world_info(o, 2, &x, &y, &z);
    EXPECT_EQ(x, 70);
    get_vertex_info(o, 2, &x, &y, &z);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(z, 9);
    copy_world_to_object(o);
    get_vertex_info(o, 2, &x, &y, &z);
    EXPECT_EQ(x, 70);

    set_obj_flags(o, 3);
    EXPECT_EQ(get_obj_flags(o), 3);
    int owner;
    // Any address serves as an owner here, since the test only compares the pointer it gets back.
    set_object_owner(o, &owner);
    EXPECT_EQ(get_object_owner(o), &owner);
    delete_obj(o);
}

TEST_F(Objects, CopySharesNoArrayWithItsSource)
{
    OBJECT* src = make_object({0, 0, 0, 10, 0, 0, 10, 10, 0}, "src");
    src->oflags = 2;
    src->polys[0].color = 0x8123;
    OBJECT* copy = copy_obj(src, src->nverts, src->npolys, "copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "copy");
    EXPECT_EQ(copy->oflags, 0);
    EXPECT_EQ(copy->polys[0].color, 0x8123);
    EXPECT_EQ(copy->polys[0].object, copy);
    EXPECT_EQ(copy->sphr, src->sphr);
    EXPECT_EQ(copy->sphx, src->sphx);
    // Copied pointers must be moved to the copy's own vertices, or they would dangle once the
    // source is deleted.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(copy->polys[0].points[k], &copy->verts[k]);
    copy->verts[1].x = 999;
    copy->verts[1].ox = 999;
    EXPECT_EQ(src->verts[1].x, 10);
    EXPECT_EQ(src->verts[1].ox, 10);
    EXPECT_NE(copy->polys[0].points, src->polys[0].points);
    // The source goes first, so an array shared by both would be freed a second time by the next
    // call.
    delete_obj(src);
    delete_obj(copy);
}

TEST_F(Objects, ApplyMatrixPlacesVerticesNormalsAndSphere)
{
    OBJECT* o = make_object({0, 0, 0, 0, 100, 0, 100, 0, 0});
    MATRIX m;
    make_matrix(m, 0, 90 << 16, 0, 1000, 0, 0);
    apply_matrix(o, m);
    // Row i gives output i: with pan 90, (x, y, z) becomes (-z, y, x) + t.
    EXPECT_NEAR(o->verts[2].x, 1000, 1);
    EXPECT_NEAR(o->verts[2].z, 100, 1);
    EXPECT_EQ(o->verts[2].ox, 100);  // object coordinates stay
    // The normal was +z and turns to -x. It is only rotated; the translation of 1000 must not
    // reach it.
    EXPECT_NEAR(o->polys[0].nx, -0x20000000, 2);
    EXPECT_EQ(o->polys[0].onz, 0x20000000);
    EXPECT_NEAR(o->sphx, 1000 - 0, 1);
    // The sphere's centre (50, 50, 0) moves to (1000, 50, 50), and a rigid transform leaves the
    // radius alone.
    EXPECT_NEAR(o->sphz, 50, 1);
    EXPECT_NEAR(o->depz, 50, 1);
    EXPECT_EQ(o->sphr, 70);
    delete_obj(o);
}

TEST_F(Objects, ListOperations)
{
    OBJLIST* list = new_objlist();
    ASSERT_NE(list, nullptr);
    OBJECT* a = make_object({0, 0, 0, 1, 0, 0, 0, 1, 0}, "a");
    OBJECT* b = make_object({0, 0, 0, 1, 0, 0, 0, 1, 0}, "b");
    OBJECT* c = make_object({0, 0, 0, 1, 0, 0, 0, 1, 0}, "c");
    OBJECT* stranger = make_object({0, 0, 0, 1, 0, 0, 0, 1, 0}, "d");
    add_to_objlist(list, a);
    add_to_objlist(list, b);
    add_to_objlist(list, c);  // c, b, a
    EXPECT_EQ(first_in_objlist(list), c);
    EXPECT_EQ(next_in_objlist(list, c), b);
    EXPECT_EQ(prev_in_objlist(list, a), b);
    EXPECT_EQ(prev_in_objlist(list, c), nullptr);
    // Null is the answer both for the first member and for an object outside the list, so it does
    // not tell the two apart.
    EXPECT_EQ(prev_in_objlist(list, stranger), nullptr);
    EXPECT_EQ(is_first_in_objlist(list, c), 1);
    EXPECT_EQ(is_first_in_objlist(list, b), 0);
    EXPECT_EQ(is_last_in_objlist(list, a), 1);
    EXPECT_EQ(is_last_in_objlist(list, b), 0);

    // The stranger now looks linked although no member points to it. Removing it clears its link
    // and must leave the list as it was.
    stranger->next = a;
    remove_from_objlist(list, stranger);
    EXPECT_EQ(stranger->next, nullptr);
    EXPECT_EQ(first_in_objlist(list), c);
    EXPECT_EQ(next_in_objlist(list, b), a);

    remove_from_objlist(list, b);
    EXPECT_EQ(next_in_objlist(list, c), a);
    EXPECT_EQ(b->next, nullptr);
    // Removing the first member has to move the list's head, where removing b only relinked its
    // neighbour.
    remove_from_objlist(list, c);
    EXPECT_EQ(first_in_objlist(list), a);

    add_to_objlist(list, b);
    // Deleting the list clears each member's link, so no object keeps a pointer to one that may be
    // deleted before it.
    del_objlist(list);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_STREQ(a->name, "a");  // members survive the list
    for (OBJECT* o : {a, b, c, stranger}) delete_obj(o);
}

}  // namespace
