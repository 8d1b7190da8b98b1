// Stereo eye views for shutter glasses and for the mirror viewer.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "demo/render/pipeline.h"
#include "demo/render/stereov.h"

namespace {

// Checks how one centre view is turned into a left-eye and a right-eye view, either over the same
// screen window or with the right eye's picture mirrored beside the left's. The fixture sets up
// the renderer and a centre view, and each test derives eye views from it and compares zoom,
// offset, window and eye position with worked numbers. After a change to the centre view's window
// or pan its factors have to be computed again before an eye view is derived from it.
constexpr STEREO default_set = {700, 240, 320, 55, 700, 10 << 16};
constexpr STEREO mirror_set = {200, 120, 160, 55, 700, 10 << 16};

class Stereo : public ::testing::Test {
protected:
    void SetUp() override
    {
        setup_render();
        view.eye_z = -1000;
        view.zoom = 9 << 16;
        view.right = 319;
        view.bottom = 200;
        view.hither = 1;
        view.yon = 100000;
        view.aspect = 0xCCCC;
        compute_view_factors(&view);
    }
    void TearDown() override { reset_render(); }

    // Where an eye view's matrix puts the eye.
    static std::array<int32_t, 3> eye_of(const VIEW& v)
    {
        return {v.view_matrix[3][0], v.view_matrix[3][1], v.view_matrix[3][2]};
    }

    VIEW view{};
};

TEST_F(Stereo, GlassesEyesSitHalfTheSpacingEitherSide)
{
    VIEW left, right;
    make_stereo_view(&view, &left, &default_set, LEFT_EYE);
    make_stereo_view(&view, &right, &default_set, RIGHT_EYE);
    for (const VIEW* v : {&left, &right}) {
        EXPECT_EQ(v->zoom, 382293);  // 5.8333
        EXPECT_EQ(v->orientation, 0);
        EXPECT_EQ(v->left, 0);
        EXPECT_EQ(v->right, 319);
        // Only the matrix's eye moved.
        EXPECT_EQ(v->eye_x, 0);
        EXPECT_EQ(v->eye_z, -1000);
    }
    // The shift works out as 700 * 55 * 320 / (2 * 700 * 240) = 36.67, cut to 36. The window's
    // middle is 319 / 2 = 159, hence centres of 123 and 195.
    EXPECT_EQ(left.x_offset, -36);
    EXPECT_EQ(right.x_offset, 36);
    EXPECT_EQ(left.centre_x, 123);
    EXPECT_EQ(right.centre_x, 195);
    // Half the spacing of 55, times the scale of 10, is 275 world units.
    EXPECT_EQ(eye_of(left), (std::array<int32_t, 3>{-275, 0, -1000}));
    EXPECT_EQ(eye_of(right), (std::array<int32_t, 3>{275, 0, -1000}));
    // The screen factors follow the new zoom and offsets.
    VIEW expect = left;
    initialize_screen_factors(&expect);
    EXPECT_EQ(left.x_scale, expect.x_scale);
    // Rules out factors merely copied from the centre view.
    EXPECT_NE(left.x_scale, view.x_scale);
    EXPECT_NE(left.left_c, left.right_c);
}

TEST_F(Stereo, MirrorViewerPutsTheRightEyeMirroredBesideTheLeft)
{
    view.right = 159;
    compute_view_factors(&view);
    VIEW left, right;
    mirr_stereo_view(&view, &left, &mirror_set, LEFT_EYE);
    mirr_stereo_view(&view, &right, &mirror_set, RIGHT_EYE);
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.right, 159);
    EXPECT_EQ(left.orientation, 0);
    EXPECT_EQ(left.x_offset, -10);
    EXPECT_EQ(left.centre_x, 69);
    EXPECT_EQ(right.left, 159);
    EXPECT_EQ(right.right, 318);
    EXPECT_EQ(right.orientation, FLIP_X);
    // The flip reverses the right eye's shift, so both eyes have -10: 200 * 55 * 160 / (2 * 700 *
    // 120) = 10.48, cut. The centre is (159 + 318) / 2 - 10 = 228.
    EXPECT_EQ(right.x_offset, -10);
    EXPECT_EQ(right.centre_x, 228);
    EXPECT_EQ(right.zoom, (200 << 17) / 120);
    EXPECT_EQ(eye_of(left)[0], -275);
    EXPECT_EQ(eye_of(right)[0], 275);
}

TEST_F(Stereo, APannedViewMovesTheEyesAlongItsOwnRightAxis)
{
    view.pan = 90 << 16;  // looking along +x: the right axis is -z
    compute_view_factors(&view);
    VIEW left, right;
    make_stereo_view(&view, &left, &default_set, LEFT_EYE);
    make_stereo_view(&view, &right, &default_set, RIGHT_EYE);
    EXPECT_NEAR(eye_of(left)[0], 0, 1);
    EXPECT_NEAR(eye_of(right)[0], 0, 1);
    EXPECT_NEAR(eye_of(left)[2], -1000 + 275, 1);
    EXPECT_NEAR(eye_of(right)[2], -1000 - 275, 1);
}

TEST_F(Stereo, NoEyeOnlyRecomputesZoomAndFactors)
{
    view.x_offset = 4;
    initialize_screen_factors(&view);
    // Neither value names an eye, so the offset and eye position carry over unchanged while the
    // zoom still comes from the set.
    for (const int eye : {0, 3}) {
        VIEW v;
        make_stereo_view(&view, &v, &default_set, eye);
        EXPECT_EQ(v.zoom, 382293);
        EXPECT_EQ(v.x_offset, 4);
        EXPECT_EQ(eye_of(v), eye_of(view));
        VIEW expect = view;
        expect.zoom = 382293;
        initialize_screen_factors(&expect);
        EXPECT_EQ(v.x_scale, expect.x_scale);
        EXPECT_EQ(v.left_c, expect.left_c);
    }
}

TEST_F(Stereo, ASetUpWithoutWidthOrConvergenceDoesNotDivideByZero)
{
    // The first set has no width, the second no convergence. Either zero keeps the old zoom, even
    // the second, whose width alone could give one.
    for (STEREO s : {STEREO{700, 0, 320, 55, 700, 10 << 16}, STEREO{700, 240, 320, 55, 0, 10 << 16}}) {
        VIEW v;
        mirr_stereo_view(&view, &v, &s, RIGHT_EYE);
        EXPECT_EQ(v.zoom, view.zoom);
        EXPECT_EQ(v.x_offset, 0);
    }
}

}  // namespace
