// The sample worlds: every PLG file reads whole, closed shapes face outwards,
// the figures read cleanly, and the glove hand poses as a hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "world_util.h"

namespace {

namespace fs = std::filesystem;
const fs::path worlds = fs::path(DESKVR_SOURCE_DIR) / "worlds";

std::FILE* open_in_worlds(const char* name, const char* mode)
{
    return std::fopen((worlds / name).string().c_str(), mode);
}

class Worlds : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_test::reset_settings();
        set_readseg_opener(open_in_worlds);
        list = new_objlist();
        set_readseg_objlist(list);
    }
    void TearDown() override
    {
        while (OBJECT* o = first_in_objlist(list)) {
            remove_from_objlist(list, o);
            delete_obj(o);
        }
        del_objlist(list);
        for (SEGMENT* s : roots) delete_segment(s, nullptr);
    }
    SEGMENT* figure(const char* name)
    {
        std::FILE* f = open_in_worlds(name, "r");
        EXPECT_NE(f, nullptr) << name;
        if (!f) return nullptr;
        SEGMENT* root = readseg(f, nullptr);
        std::fclose(f);
        roots.push_back(root);
        update_segment(root);
        return root;
    }
    OBJLIST* list = nullptr;
    std::vector<SEGMENT*> roots;
};

TEST_F(Worlds, EveryPlgFileReadsWhole)
{
    int files = 0;
    for (const auto& entry : fs::directory_iterator(worlds)) {
        if (entry.path().extension() != ".plg") continue;
        ++files;
        std::FILE* f = std::fopen(entry.path().string().c_str(), "r");
        int objects = 0;
        while (OBJECT* o = load_plg(f)) {
            ++objects;
            EXPECT_GE(o->sphr, 10) << entry.path();
            EXPECT_LE(o->sphr, 5000) << entry.path();
            delete_obj(o);
        }
        std::fclose(f);
        EXPECT_EQ(load_err, 0) << entry.path();
        EXPECT_GE(objects, 1) << entry.path();
    }
    EXPECT_GE(files, 8);
}

TEST_F(Worlds, ClosedShapesFaceOutwards)
{
    for (const char* name : {"cube.plg", "pyramid.plg", "pane.plg", "ball.plg", "column.plg", "hpalm.plg", "hthumb2.plg"}) {
        std::FILE* f = open_in_worlds(name, "r");
        OBJECT* o = load_plg(f);
        std::fclose(f);
        ASSERT_NE(o, nullptr) << name;
        for (int i = 0; i < o->npolys; ++i) {
            const POLYGON& p = o->polys[i];
            double cx = 0, cy = 0, cz = 0;
            for (int k = 0; k < p.npoints; ++k) {
                cx += p.points[k]->x - o->sphx;
                cy += p.points[k]->y - o->sphy;
                cz += p.points[k]->z - o->sphz;
            }
            EXPECT_GT(cx * p.nx + cy * p.ny + cz * p.nz, 0) << name << " polygon " << i;
        }
        delete_obj(o);
    }
}

TEST_F(Worlds, FiguresReadCleanly)
{
    for (const char* name : {"arm.fig", "table.fig", "hand.fig"}) {
        readseg_err = 0;
        SEGMENT* root = figure(name);
        ASSERT_NE(root, nullptr) << name;
        EXPECT_EQ(readseg_err, 0) << name;
        ASSERT_NE(child_segment(root), nullptr) << name;
    }
    // The arm carries limits and mapped colours.
    SEGMENT* elbow = find_segment_by_name(roots[0], "ELBOW");
    ASSERT_NE(elbow, nullptr);
    int32_t v[LIM_COUNT];
    EXPECT_EQ(get_seg_limits(elbow, v), 0x040u | 0x080u);
    EXPECT_EQ(v[LIM_MAXRX], 135 << 16);
    ASSERT_NE(seg_getrep(elbow), nullptr);
    EXPECT_EQ(seg_getrep(elbow)->polys[0].color & 0x8000, 0);
}

// The hand posed as the glove poses it: root turned (80, 20, 0), fingers bent
// by `bend` degrees, the thumb at its straight angles.
struct Hand {
    SEGMENT* segs[20] = {};
    SEGMENT* root = nullptr;
};

void pose(Hand& h, int bend)
{
    abs_rot_segment(h.root, 80 << 16, 20 << 16, 0);
    abs_rot_segment(h.segs[1], 0, -30 << 16, 0);
    abs_rot_segment(h.segs[2], 0, -90 << 16, 37 << 16);
    for (int k = 3; k <= 10; ++k) abs_rot_segment(h.segs[k], bend << 16, 0, 0);
    update_segment(h.root);
}

TEST_F(Worlds, HandFigureLooksLikeARightHandFromTheFront)
{
    Hand h;
    set_readseg_seglist(h.segs, 20);
    h.root = figure("hand.fig");
    ASSERT_NE(h.root, nullptr);
    for (int k = 1; k <= 10; ++k) ASSERT_NE(h.segs[k], nullptr) << k;
    const SEGMENT* palm = find_segment_by_name(h.root, "palm");
    ASSERT_NE(palm, nullptr);

    pose(h, 0);
    const OBJECT* p = seg_getrep(palm);
    const OBJECT* middle_tip = seg_getrep(h.segs[6]);
    const OBJECT* thumb = seg_getrep(h.segs[2]);
    const OBJECT* little = seg_getrep(h.segs[10]);
    // Fingers up, a few hundred units from the wrist (the root's origin).
    EXPECT_GT(middle_tip->sphy, 250);
    EXPECT_LT(middle_tip->sphy, 500);
    // Seen from the default eye at -z: the thumb on the left, the little finger on the right.
    EXPECT_LT(thumb->sphx, p->sphx - 40);
    EXPECT_GT(little->sphx, p->sphx);
    // The back of the hand faces the eye: the palm side (+y in the hand's
    // frame) turns away, towards +z.
    int32_t nx = 0, ny = UNITY, nz = 0;
    MATRIX rot;
    matrix_rot_copy(get_seg_matrix(const_cast<SEGMENT*>(palm)), rot);
    matrix_point(rot, &nx, &ny, &nz);
    EXPECT_GT(nz, UNITY / 2);

    // Bent fingers curl towards the palm: away from the eye, and down.
    const int32_t straight_z = middle_tip->sphz, straight_y = middle_tip->sphy;
    pose(h, 75);
    EXPECT_GT(middle_tip->sphz, straight_z + 60);
    EXPECT_LT(middle_tip->sphy, straight_y - 60);
}

}  // namespace
