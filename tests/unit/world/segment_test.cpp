// The segment hierarchy: structure, limits, updates, re-parenting, copies
// and deletion.
#include <gtest/gtest.h>

#include <vector>

#include "demo/world/segment.h"
#include "world_util.h"

namespace {

// Angles are 16.16 fixed point with whole degrees in the upper half: deg(90) is 90 * 65536 =
// 0x005A0000. Multiplying keeps negative degrees valid as well.
constexpr int32_t deg(int d) { return d * 65536; }

class Segments : public ::testing::Test {
protected:
    // The loader and reader settings are global and outlive a test, so each test begins by putting
    // them back.
    void SetUp() override { world_test::reset_settings(); }
};

TEST_F(Segments, NewChildrenComeFirst)
{
    SEGMENT* p = new_seg(nullptr);
    SEGMENT* a = new_seg(p);
    SEGMENT* b = new_seg(p);
    // A new child goes to the head of its parent's list, so b, made last, comes first and a ends
    // the chain with a null sibling.
    EXPECT_EQ(child_segment(p), b);
    EXPECT_EQ(sibling_segment(b), a);
    EXPECT_EQ(sibling_segment(a), nullptr);
    EXPECT_EQ(parent_segment(a), p);
    EXPECT_EQ(find_root_segment(a), p);
    EXPECT_EQ(p->flags & SEG_NEEDS_UPDATE, SEG_NEEDS_UPDATE);
    EXPECT_EQ(seg_getname(a), nullptr);
    EXPECT_EQ(seg_getrep(a), nullptr);
    // Deleting a segment takes its whole subtree along, so a and b must not be deleted again. The
    // callback may be null here because no segment holds an object.
    delete_segment(p, nullptr);
}

TEST_F(Segments, NamesAndLoadInfo)
{
    SEGMENT* root = new_seg(nullptr);
    SEGMENT* arm = new_seg(root);
    SEGMENT* hand = new_seg(arm);
    // This segment heads root's list, so the searches below have to get past a null name before
    // they reach arm.
    new_seg(root);  // unnamed
    seg_setname(arm, "Arm");
    seg_setname(hand, "hand");
    // Names match without regard to case, and the search goes down through grandchildren as well
    // as direct children.
    EXPECT_EQ(find_segment_by_name(root, "arm"), arm);
    EXPECT_EQ(find_segment_by_name(root, "HAND"), hand);
    EXPECT_EQ(find_segment_by_name(root, "leg"), nullptr);
    EXPECT_EQ(find_segment_by_name(hand, "arm"), nullptr);  // only the subtree
    SEGMENT* lone = new_seg(nullptr);
    EXPECT_EQ(find_segment_by_name(lone, ""), nullptr);

    seg_set_load_info(arm, "arm.plg", 2.0f, 1.0f, 0.5f, 10, -20, 30);
    float sx, sy, sz;
    int32_t hx, hy, hz;
    EXPECT_STREQ(seg_get_load_info(arm, &sx, &sy, &sz, &hx, &hy, &hz), "arm.plg");
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(sz, 0.5f);
    EXPECT_EQ(hy, -20);
    // A null file name is the sign that a segment has no load info stored.
    EXPECT_EQ(seg_get_load_info(hand, &sx, &sy, &sz, &hx, &hy, &hz), nullptr);
    delete_segment(root, nullptr);
    delete_segment(lone, nullptr);
}

TEST_F(Segments, LimitsClampMovesAndTurns)
{
    SEGMENT* s = new_seg(nullptr);
    int32_t v[LIM_COUNT] = {};
    EXPECT_EQ(get_seg_limits(s, v), 0u);
    v[LIM_MINX] = -10;
    // The mask picks which entries of v are taken, and the return value is the mask of all limits
    // now active. Limits add up over calls: 0x001 here, then 0x002, gives 0x003.
    EXPECT_EQ(set_seg_limits(s, v, 0x001), 0x001u);
    v[LIM_MAXX] = 10;
    EXPECT_EQ(set_seg_limits(s, v, 0x002), 0x003u);
    int32_t got[LIM_COUNT];
    EXPECT_EQ(get_seg_limits(s, got), 0x003u);
    EXPECT_EQ(got[LIM_MINX], -10);
    EXPECT_EQ(got[LIM_MAXX], 10);

    // x is held between -10 and 10, so 20 becomes 10, while y has no limit and keeps its 5.
    abs_move_segment(s, 20, 5, 7);
    EXPECT_EQ(s->x, 10);
    EXPECT_EQ(s->y, 5);
    abs_move_segment(s, -20, 0, 0);
    EXPECT_EQ(s->x, -10);

    // With crossed limits the maximum wins, as if it were applied last: -50 is first raised to the
    // minimum 10 and then lowered to -10. Every input therefore ends at -10.
    v[LIM_MINX] = 10;
    v[LIM_MAXX] = -10;
    set_seg_limits(s, v, 0x003);
    for (int32_t x : {-50, 0, 50}) {
        abs_move_segment(s, x, 0, 0);
        EXPECT_EQ(s->x, -10) << x;
    }

    v[LIM_MAXRY] = deg(45);
    v[LIM_MINRZ] = deg(-5);
    // These two bits join the x limits that are already set. Only the upper end of ry and the
    // lower end of rz are bounded, so rx keeps its 90 degrees while ry drops to 45 and rz rises to
    // -5.
    set_seg_limits(s, v, 0x200 | 0x400);
    abs_rot_segment(s, deg(90), deg(90), deg(-90));
    EXPECT_EQ(s->rx, deg(90));
    EXPECT_EQ(s->ry, deg(45));
    EXPECT_EQ(s->rz, deg(-5));
    delete_segment(s, nullptr);
}

TEST_F(Segments, TurningAccumulatesWithoutWrapping)
{
    SEGMENT* s = new_seg(nullptr);
    for (int i = 0; i < 4; ++i) rel_rot_segment(s, 0, deg(90), 0);
    // Four quarter turns are kept as 360 degrees, 360 * 65536 = 0x01680000, and not folded back to
    // 0.
    EXPECT_EQ(s->ry, 0x01680000);
    rel_move_segment(s, 5, -6, 7);
    rel_move_segment(s, 5, -6, 7);
    int32_t x, y, z, rx, ry, rz;
    seg_getposition(s, &x, &y, &z, &rx, &ry, &rz);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, -12);
    EXPECT_EQ(z, 14);
    EXPECT_EQ(ry, 0x01680000);
    delete_segment(s, nullptr);
}

TEST_F(Segments, ChildWorldPositionUnderATranslatedParent)
{
    SEGMENT* p = new_seg(nullptr);
    SEGMENT* c = new_seg(p);
    abs_move_segment(p, 100, 0, 0);
    abs_move_segment(c, 10, 0, 0);
    OBJECT* o = world_test::make_object({0, 0, 0, 1, 0, 0, 0, 1, 0});
    seg_setrep(c, o);
    update_segment(p);
    int32_t x = 10, y = 0, z = 0;
    // matrix_point changes x, y and z in place. Sending the child's own position through the
    // parent's matrix must give the translation that update_segment left in row 3 of the child's
    // matrix.
    matrix_point(get_seg_matrix(p), &x, &y, &z);
    EXPECT_EQ(get_seg_matrix(c)[3][0], x);
    EXPECT_EQ(get_seg_matrix(c)[3][0], 110);
    EXPECT_EQ(get_seg_matrix(c)[3][1], 0);
    // The vertex at object x 1 lands at 100 + 10 + 1 = 111 in the world, while ox keeps the object
    // coordinate that later updates start from.
    EXPECT_EQ(o->verts[1].x, 111);
    EXPECT_EQ(o->verts[1].ox, 1);
    EXPECT_EQ(c->flags & SEG_NEEDS_UPDATE, 0);

    // A turned parent carries the child round: pan 90 maps (10, 0, 0) to (0, 0, 10).
    abs_rot_segment(p, 0, deg(90), 0);
    update_segment(p);
    // The parent's 100 stays in x and the child's 10 moves over to z. The tolerance of 1 allows
    // for fixed-point rounding.
    EXPECT_NEAR(get_seg_matrix(c)[3][0], 100, 1);
    EXPECT_NEAR(get_seg_matrix(c)[3][2], 10, 1);
    delete_segment(p, [](OBJECT* obj) { delete_obj(obj); });
}

TEST_F(Segments, UpdateTouchesOnlyFlaggedSubtrees)
{
    SEGMENT* root = new_seg(nullptr);
    SEGMENT* child = new_seg(root);
    SEGMENT* other = new_seg(root);
    SEGMENT* grand = new_seg(child);
    SEGMENT* great = new_seg(grand);
    // New segments start out flagged. Without this first update the later one would recompute
    // every matrix and overwrite the marks.
    update_segment(root);
    // Mark every matrix; only the flagged grandchild and its subtree change.
    for (SEGMENT* s : {root, child, other, grand, great}) s->world_matrix[3][0] = 12345;
    abs_move_segment(grand, 3, 0, 0);
    update_segment(root);
    EXPECT_EQ(root->world_matrix[3][0], 12345);
    EXPECT_EQ(child->world_matrix[3][0], 12345);
    EXPECT_EQ(other->world_matrix[3][0], 12345);
    // The grandchild uses its parent's stored matrix.
    EXPECT_EQ(grand->world_matrix[3][0], 12345 + 3);
    // great has no offset of its own, so it ends up where grand does. It was never moved itself,
    // which shows that a flagged segment takes its descendants along.
    EXPECT_EQ(great->world_matrix[3][0], 12345 + 3);
    delete_segment(root, nullptr);
}

TEST_F(Segments, DetachAndAttachKeepTheWorldPosition)
{
    SEGMENT* p = new_seg(nullptr);
    SEGMENT* c = new_seg(p);
    abs_move_segment(p, 500, -200, 1000);
    abs_rot_segment(p, deg(20), deg(-35), deg(60));
    abs_move_segment(c, 40, 50, 60);
    abs_rot_segment(c, deg(5), deg(6), deg(7));
    // The expected world position is read from the matrices, which hold it only after an update.
    update_segment(p);
    const int32_t wx = c->world_matrix[3][0], wy = c->world_matrix[3][1], wz = c->world_matrix[3][2];

    // Detaching turns the position from the parent's frame into world coordinates. The angle
    // values are left alone, so the parent's turn is no longer part of the child's orientation.
    detach_segment(c);
    EXPECT_EQ(parent_segment(c), nullptr);
    EXPECT_EQ(child_segment(p), nullptr);
    EXPECT_EQ(c->x, wx);
    EXPECT_EQ(c->y, wy);
    EXPECT_EQ(c->z, wz);
    EXPECT_EQ(c->ry, deg(6));  // the angles stay

    // Attaching converts the world position back into the parent's frame, which returns 40, 50, 60
    // to within rounding. The angles are cleared, so a caller that wants a turn must set it
    // afterwards.
    attach_segment(c, p);
    EXPECT_EQ(parent_segment(c), p);
    EXPECT_EQ(child_segment(p), c);
    EXPECT_NEAR(c->x, 40, 2);
    EXPECT_NEAR(c->y, 50, 2);
    EXPECT_NEAR(c->z, 60, 2);
    EXPECT_EQ(c->rx, 0);
    EXPECT_EQ(c->ry, 0);
    EXPECT_EQ(c->rz, 0);
    // The child itself is left unflagged. The flag on the parent is enough, since updating a
    // flagged segment recomputes its subtree too.
    EXPECT_EQ(c->flags & SEG_NEEDS_UPDATE, 0);
    EXPECT_EQ(p->flags & SEG_NEEDS_UPDATE, SEG_NEEDS_UPDATE);

    detach_segment(p);  // a root: nothing happens
    EXPECT_EQ(p->x, 500);
    delete_segment(p, nullptr);
}

TEST_F(Segments, AttachingIntoItsOwnSubtreeIsRefused)
{
    SEGMENT* root = new_seg(nullptr);
    SEGMENT* child = new_seg(root);
    SEGMENT* grand = new_seg(child);
    update_segment(root);
    // Linking a segment below itself or its own descendant would form a loop cut off from the
    // root, so both calls must leave the links as they were.
    attach_segment(child, grand);
    attach_segment(root, root);
    EXPECT_EQ(parent_segment(child), root);
    EXPECT_EQ(parent_segment(grand), child);
    EXPECT_EQ(parent_segment(root), nullptr);
    delete_segment(root, nullptr);
}

// The objects passed to delete_rep, in call order. It is global because the callback receives
// nothing but the object.
std::vector<OBJECT*> deleted_objects;

void delete_rep(OBJECT* o)
{
    deleted_objects.push_back(o);
    delete_obj(o);
}

// Gives the copied segment an object of its own with the same vertex and polygon counts, owned by
// the new segment and not by the source's.
OBJECT* copy_rep(OBJECT* src, SEGMENT* seg)
{
    OBJECT* o = copy_obj(src, src->nverts, src->npolys, src->name);
    set_object_owner(o, seg);
    return o;
}

TEST_F(Segments, CopyMakesANewRootWithRenamedChildren)
{
    SEGMENT* arm = new_seg(nullptr);
    seg_setname(arm, "arm");
    abs_move_segment(arm, 1, 2, 3);
    abs_rot_segment(arm, deg(10), 0, 0);
    int32_t v[LIM_COUNT] = {};
    set_seg_limits(arm, v, 0x001);
    seg_set_load_info(arm, "arm.plg", 1, 1, 1, 0, 0, 0);
    SEGMENT* hand = new_seg(arm);
    seg_setname(hand, "hand");
    abs_move_segment(hand, 30, 0, 0);
    abs_rot_segment(hand, 0, deg(45), 0);
    SEGMENT* thumb = new_seg(arm);  // children: thumb, hand
    seg_setrep(thumb, world_test::make_object({0, 0, 0, 1, 0, 0, 0, 1, 0}, "t"));

    SEGMENT* copy = copy_segment(arm, 5, 0, 0, copy_rep);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(parent_segment(copy), nullptr);
    EXPECT_STREQ(seg_getname(copy), "copy of arm");
    // The offset is added to the source position, 1 + 5 = 6. Angles, limits and load info are not
    // carried over.
    EXPECT_EQ(copy->x, 6);
    EXPECT_EQ(copy->y, 2);
    EXPECT_EQ(copy->rx, 0);
    EXPECT_EQ(copy->limits, nullptr);
    EXPECT_EQ(copy->load_file, nullptr);
    // The copied children come in reverse order: hand, then thumb.
    SEGMENT* first = child_segment(copy);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(seg_getname(first), "copy of hand");
    // The offset applies to the top segment only, so the child keeps its 30.
    EXPECT_EQ(first->x, 30);
    EXPECT_EQ(first->ry, 0);
    SEGMENT* second = sibling_segment(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(seg_getname(second), nullptr);
    ASSERT_NE(seg_getrep(second), nullptr);
    EXPECT_NE(seg_getrep(second), seg_getrep(thumb));
    EXPECT_EQ(get_object_owner(seg_getrep(second)), second);
    EXPECT_EQ(parent_segment(second), copy);

    deleted_objects.clear();
    delete_segment(copy, delete_rep);
    // Only thumb's copy holds an object, so one deletion is expected. Had the copy shared the
    // source's object, deleting arm next would free it a second time.
    ASSERT_EQ(deleted_objects.size(), 1u);
    delete_segment(arm, delete_rep);
    ASSERT_EQ(deleted_objects.size(), 2u);
    EXPECT_NE(deleted_objects[0], deleted_objects[1]);
}

TEST_F(Segments, DeletingAChildUnlinksIt)
{
    SEGMENT* root = new_seg(nullptr);
    SEGMENT* a = new_seg(root);
    SEGMENT* b = new_seg(root);
    SEGMENT* c = new_seg(root);  // c, b, a
    update_segment(root);
    // b sits in the middle of c, b, a, so c must be joined to a before root's deletion walks the
    // list.
    delete_segment(b, nullptr);
    EXPECT_EQ(child_segment(root), c);
    EXPECT_EQ(sibling_segment(c), a);
    delete_segment(root, nullptr);
}

}  // namespace
