// Views: screen factors of the default view and their edge cases, and the
// view matrix.
#include <gtest/gtest.h>

#include "demo/render/pipeline.h"
#include "demo/world/mathinit.h"
#include "tests/scenes/render_scenes.h"

namespace {

// The derived fields, for comparing two views.
std::vector<int32_t> factors(const VIEW& v)
{
    // Leaves out zoom and the other inputs, so two views with different zooms can still compare
    // equal.
    return {v.half_width, v.half_height, v.centre_x, v.centre_y, v.x_scale, v.y_scale, v.x_shift, v.y_shift,
            v.left_c,     v.left_m,      v.right_c,  v.right_m,  v.top_c,   v.top_m,   v.bottom_c, v.bottom_m};
}

// The factors are looked up in tables that setup_render fills, so each test runs between setup and
// reset.
class Views : public ::testing::Test {
protected:
    void SetUp() override { setup_render(); }
    void TearDown() override { reset_render(); }
};

TEST_F(Views, SetupFillsTheTables)
{
    // This and sclip_M[16] are both about 0.7071 in units of 1 << 29, but differ in their last
    // digits; the exact values are pinned, not the rounded maths.
    EXPECT_EQ(sintable[128], 379624810);
    EXPECT_EQ(sqrtable[1023], 32751);
    EXPECT_EQ(sclip_C[0], 0x20000000);
    EXPECT_EQ(sclip_M[16], 379625056);
}

TEST_F(Views, DefaultViewFactors)
{
    VIEW v = scenes::viewer_base_view();
    compute_view_factors(&v);
    EXPECT_EQ(v.half_width, 159);
    EXPECT_EQ(v.half_height, 100);
    EXPECT_EQ(v.centre_x, 159);
    EXPECT_EQ(v.centre_y, 100);
    // 9 x 159 x 32. The vertical scale is four fifths of that, 36633.6, rounded down.
    EXPECT_EQ(v.x_scale, 45792);
    EXPECT_EQ(v.x_shift, 13);
    EXPECT_EQ(v.y_scale, 36633);
    EXPECT_EQ(v.y_shift, 13);
    // Slope indices 144 (left, right) and 183 (top, bottom).
    EXPECT_EQ(v.left_c, sclip_C[144]);
    EXPECT_EQ(v.left_m, sclip_M[144]);
    EXPECT_EQ(v.right_c, sclip_C[144]);
    EXPECT_EQ(v.top_m, sclip_M[183]);
    EXPECT_EQ(v.bottom_c, sclip_C[183]);
    EXPECT_EQ(v.bottom_m, sclip_M[183]);
    // The matrix: no angles, the eye in row 3.
    EXPECT_EQ(v.view_matrix[0][0], 0x20000000);
    EXPECT_EQ(v.view_matrix[2][2], 0x20000000);
    EXPECT_EQ(v.view_matrix[3][2], -1000);
    EXPECT_EQ(v.zoom, 9 << 16);
}

TEST_F(Views, ZoomIsClampedForTheFactorsOnly)
{
    VIEW a = scenes::viewer_base_view(), b = scenes::viewer_base_view();
    // Zoom is 16.16 fixed point. The factors treat 20 as 16 and, further down, 0.25 as 0.5, while
    // the field keeps what the caller set.
    a.zoom = 20 << 16;
    b.zoom = 16 << 16;
    compute_view_factors(&a);
    compute_view_factors(&b);
    EXPECT_EQ(factors(a), factors(b));
    EXPECT_EQ(a.zoom, 20 << 16);
    a.zoom = 1 << 14;  // 0.25
    b.zoom = 1 << 15;  // 0.5
    compute_view_factors(&a);
    compute_view_factors(&b);
    EXPECT_EQ(factors(a), factors(b));
    EXPECT_EQ(a.zoom, 1 << 14);
}

TEST_F(Views, MirroredOffsetSwapsTheSides)
{
    VIEW v = scenes::viewer_base_view();
    initialize_screen_factors(&v);
    // The offset goes through initialize_screen_factors because compute_view_factors would clear
    // it along with the orientation.
    v.x_offset = 10;
    v.orientation = FLIP_X;
    initialize_screen_factors(&v);
    EXPECT_EQ(v.centre_x, 169);
    // left uses half_width - 10, right half_width + 10.
    const uint64_t a = static_cast<uint64_t>(9 << 16) * 159;
    // The slope index is in sixteenths: 9 x 159 / 149 = 9.60 gives 153, and 9 x 159 / 169 = 8.47
    // gives 135 for the right side.
    EXPECT_EQ(v.left_c, sclip_C[static_cast<int>((a / 149) >> 12)]);
    EXPECT_EQ(v.right_c, sclip_C[static_cast<int>((a / 169) >> 12)]);
    EXPECT_NE(v.left_c, v.right_c);

    VIEW plain = scenes::viewer_base_view();
    plain.x_offset = 10;
    initialize_screen_factors(&plain);
    // Without the flip the same offset narrows the right side and widens the left, so the two
    // slopes change places.
    EXPECT_EQ(plain.left_c, v.right_c);
    EXPECT_EQ(plain.right_c, v.left_c);
}

TEST_F(Views, OffsetsAddInSixteenBits)
{
    VIEW v = scenes::viewer_base_view();
    v.y_offset = -20;
    initialize_screen_factors(&v);
    EXPECT_EQ(v.centre_y, 80);
    v.left = 0;
    v.right = 9;  // centre 4
    v.x_offset = -6;
    v.y_offset = 0;
    initialize_screen_factors(&v);
    // 4 - 6 is -2, kept as 65534; a 32-bit sum would have been 0xFFFFFFFE.
    EXPECT_EQ(v.centre_x, 0xFFFE);  // no carry into the high word
}

TEST_F(Views, OddWidthRoundsDown)
{
    VIEW v = scenes::viewer_base_view();
    // The default bottom of 200 halves evenly; 199 gives 99.5, which becomes 99, as the width of
    // 319 gives 159.
    v.bottom = 199;
    initialize_screen_factors(&v);
    EXPECT_EQ(v.half_width, 159);
    EXPECT_EQ(v.centre_x, 159);
    EXPECT_EQ(v.half_height, 99);
    EXPECT_EQ(v.centre_y, 99);
}

TEST_F(Views, DegenerateWindowsDoNotDivideByZero)
{
    VIEW v = scenes::viewer_base_view();
    v.right = v.left = 50;
    v.bottom = v.top = 70;
    initialize_screen_factors(&v);
    EXPECT_EQ(v.half_width, 0);
    // A half width of 0 would be the divisor of the slope, so the steepest table entry is taken
    // instead.
    EXPECT_EQ(v.left_c, sclip_C[SLOPE_INDEX_MAX]);
    VIEW w = scenes::viewer_base_view();
    // The window itself is normal here, but the right side is left with 159 - 159 = 0.
    w.x_offset = 159;  // as large as the half width
    initialize_screen_factors(&w);
    EXPECT_EQ(w.right_c, sclip_C[SLOPE_INDEX_MAX]);
}

TEST_F(Views, FastFactorsKeepOffsetsComputeClearsThem)
{
    VIEW v = scenes::viewer_base_view();
    v.x_offset = 5;
    v.y_offset = -3;
    v.orientation = FLIP_Y;
    v.pan = 90 << 16;
    v.eye_x = 77;
    fast_view_factors(&v);
    EXPECT_EQ(v.x_offset, 5);
    EXPECT_EQ(v.y_offset, -3);
    EXPECT_EQ(v.orientation, FLIP_Y);
    // Row 2 of the matrix is the viewing direction, which a pan of 90 degrees turns from +z to +x.
    EXPECT_EQ(v.view_matrix[2][0], 0x20000000);  // looking along +x
    EXPECT_EQ(v.view_matrix[3][0], 77);
    // Anyone wanting offsets or mirroring must set them after this call and then use
    // fast_view_factors or initialize_screen_factors.
    compute_view_factors(&v);
    EXPECT_EQ(v.x_offset, 0);
    EXPECT_EQ(v.y_offset, 0);
    EXPECT_EQ(v.orientation, 0);
}

TEST_F(Views, MatrixViewFactorsTakesTheEyeFromATransform)
{
    VIEW v = scenes::viewer_base_view();
    v.tilt = 30 << 16;
    v.pan = -45 << 16;
    v.eye_x = 300;
    v.eye_y = -400;
    v.eye_z = 500;
    compute_view_factors(&v);
    // The world-to-view transform of that view: R * P - R * eye.
    MATRIX m;
    matrix_copy(v.view_matrix, m);
    int32_t tx = v.eye_x, ty = v.eye_y, tz = v.eye_z;
    // Row 3 of a view matrix holds the eye. It is cleared first so that matrix_point gives R * eye
    // alone, whose negative then becomes the translation.
    m[3][0] = m[3][1] = m[3][2] = 0;
    matrix_point(m, &tx, &ty, &tz);
    m[3][0] = -tx;
    m[3][1] = -ty;
    m[3][2] = -tz;
    VIEW w = scenes::viewer_base_view();
    matrix_view_factors(&w, m);
    // Turning the eye into a translation and back rounds in fixed point, hence the tolerance of 2;
    // the rotation is compared exactly.
    EXPECT_NEAR(w.view_matrix[3][0], 300, 2);
    EXPECT_NEAR(w.view_matrix[3][1], -400, 2);
    EXPECT_NEAR(w.view_matrix[3][2], 500, 2);
    EXPECT_EQ(w.view_matrix[1][2], v.view_matrix[1][2]);
    // From here on the matrix and the fields disagree: a later compute_view_factors would rebuild
    // the view from the old angles and eye.
    EXPECT_EQ(w.pan, 0);  // angles and eye fields untouched
    EXPECT_EQ(w.eye_z, -1000);
}

}  // namespace
