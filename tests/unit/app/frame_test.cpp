// Frame drawing: the page cycle, the backdrop bands, the logo strip, the
// pool, the orbiting viewpoint, and both stereo paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "demo/devices/sgint.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "render/vga_probe.h"
#include "viewer_start.h"

namespace {

using namespace viewer;

// Reads one full scanline back through pixel(), so that a single vector comparison covers 320
// pixels.
std::vector<uint8_t> row(int page, int y)
{
    std::vector<uint8_t> r(320);
    for (int x = 0; x < 320; ++x) r[x] = pixel(page, x, y);
    return r;
}

std::vector<uint8_t> filled(uint8_t c) { return std::vector<uint8_t>(320, c); }

// Each wave entry colours two rows, and the table repeats after BAND_WAVE entries. Rows 30 and 31
// both use entry 30 / 2 = 15.
uint8_t band(int y) { return static_cast<uint8_t>(0xB0 + band_wave[(y / 2) % BAND_WAVE]); }

class Frame : public Display {
protected:
    void SetUp() override
    {
        Display::SetUp();
        setup_render();
        start_viewer_state(new_objlist());
        // With both flags up, the first refresh_display() rebuilds the view and draws, without a
        // test having to ask.
        vs.frame.redraw = vs.frame.review = 1;
    }
    void TearDown() override
    {
        // The head is read afresh on each turn, and an object is unlinked before it is deleted, so
        // the list never points at freed memory. The list itself goes last.
        while (OBJECT* o = vs.views.world_list->head) {
            remove_from_objlist(vs.views.world_list, o);
            delete_obj(o);
        }
        del_objlist(vs.views.world_list);
        vs.views.world_list = nullptr;
        reset_render();
    }

    // A square 200 units across at the origin facing the eye, colour 0xF0.
    void add_square()
    {
        OBJECT* o = new_obj(4, 1, "square");
        for (const auto& [x, y] : {std::pair{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}) add_vertex(o, x, y, 0);
        POLYGON* p = add_poly(o, 0x0F0A, 4);
        for (int k = 0; k < 4; ++k) add_point(o, p, k);
        // Runs once the vertices and the polygon's points are in place, since what it computes
        // depends on them.
        compute_obj(o);
        add_to_objlist(vs.views.world_list, o);
    }
};

TEST_F(Frame, MonoFramesGoToPagesOneTwoZeroOne)
{
    // The fourth pass shows the wrap back to page 1. A 320 x 200 page with four pixels per address
    // takes 64000 / 4 = 16000 addresses, so page 2 starts at 32000.
    for (const int page : {1, 2, 0, 1}) {
        vs.frame.redraw = vs.frame.review = 1;
        refresh_display();
        EXPECT_EQ(vs.frame.display_page, page);
        EXPECT_EQ(vga().start_register(), 16000 * page);
        EXPECT_EQ(dpaddr, 16000 * page);
        EXPECT_EQ(vs.frame.redraw, 0);
        EXPECT_EQ(vs.frame.review, 0);
    }
}

TEST_F(Frame, EmptyWorldShowsTheBandsAndThePool)
{
    refresh_display();
    for (int y = 0; y < 160; ++y) ASSERT_EQ(row(1, y), filled(band(y))) << y;
    // The pool climbs three picture rows for each row it goes down, so its 40 rows squeeze rows
    // 157 to 40 into a third of their height.
    for (int y = 160; y < 200; ++y) ASSERT_EQ(row(1, y), row(1, 160 - 3 * (y - 159))) << y;
    EXPECT_EQ(row(1, 160), row(1, 157));
    EXPECT_EQ(row(1, 199), row(1, 40));
}

TEST_F(Frame, WithoutThePoolTheBandsReachTheBottom)
{
    vs.frame.reflection_pool = 0;
    refresh_display();
    for (int y = 0; y < 200; ++y) ASSERT_EQ(row(1, y), filled(band(y))) << y;
}

TEST_F(Frame, PlainClearWithoutTheFancyBackground)
{
    vs.frame.fancy_background = 0;
    refresh_display();
    for (int y = 0; y < 200; ++y) ASSERT_EQ(row(1, y), filled(3)) << y;
}

TEST_F(Frame, TheLogoStripLiesOverBandsThatRunOnUnderIt)
{
    // Page 3 holds the logo in rows 0 to 29. The inner block of another colour makes a strip
    // copied from the wrong place show up.
    clr_block(0, 0, 319, 29, 3, 7);
    clr_block(100, 10, 200, 20, 3, 9);
    // Shown but never read: the bands start at row 0 and nothing is copied.
    vs.frame.show_logo = 1;
    refresh_display();
    EXPECT_EQ(row(1, 0), filled(0xB0));
    EXPECT_EQ(row(1, 15), filled(band(15)));

    // show_logo alone changes nothing; the copy also needs have_logo. This second frame lands on
    // page 2.
    vs.frame.have_logo = 1;
    vs.frame.redraw = 1;
    refresh_display();
    for (int y = 0; y < 30; ++y) ASSERT_EQ(row(2, y), row(3, y)) << y;
    EXPECT_EQ(row(2, 30), filled(0xBF));  // band_wave[15]
    // The bands carry on at entry 15 below the strip instead of starting again at entry 0.
    for (int y = 30; y < 160; ++y) ASSERT_EQ(row(2, y), filled(band(y))) << y;
}

TEST_F(Frame, TheWorldIsDrawnAndMirroredInThePool)
{
    add_square();
    refresh_display();
    EXPECT_EQ(pixel(1, 159, 100), 0xF0);
    // This pixel lies beside the square, so the backdrop must still show there.
    EXPECT_EQ(pixel(1, 100, 100), band(100));
    // Row 180 shows row 97, upside down.
    EXPECT_EQ(row(1, 180), row(1, 97));
    EXPECT_EQ(pixel(1, 159, 180), 0xF0);
}

TEST_F(Frame, PolarComputeTakesTheEyeAndLightRoundTheOrbit)
{
    vs.orbit.orbit_pan = 90 << 16;  // looking along +x
    vs.orbit.orbit_center[0] = 100;
    vs.orbit.orbit_center[2] = 50;
    VIEW before = *vs.views.current_view;
    polar_compute();
    const VIEW& v = *vs.views.current_view;
    // The eye sits 7000 units behind the centre along the line of sight. At pan 90 that line is
    // +x, which gives 100 - 7000 = -6900, while z stays at the centre's 50.
    EXPECT_NEAR(v.eye_x, 100 - 7000, 1);
    EXPECT_NEAR(v.eye_y, 0, 1);
    EXPECT_NEAR(v.eye_z, 50, 1);
    // The light offset (1000, 15000, -5000) is right, up and back in the orbit's frame.
    EXPECT_NEAR(v.light_x, -5000, 1);
    EXPECT_NEAR(v.light_y, 15000, 1);
    EXPECT_NEAR(v.light_z, -1000, 1);
    EXPECT_EQ(v.pan, 90 << 16);
    EXPECT_EQ(v.tilt, 0);
    EXPECT_EQ(v.roll, 0);
    EXPECT_EQ(v.zoom, before.zoom);
    EXPECT_EQ(v.right, before.right);
    EXPECT_EQ(v.bottom, before.bottom);
    EXPECT_EQ(v.hither, before.hither);
    EXPECT_EQ(v.yon, before.yon);
}

TEST_F(Frame, MirrorStereoDrawsBothEyesSideBySideOnOnePage)
{
    // As the M switch sets up the mirror viewer.
    vs.sw.default_stereo = {200, 120, 160, 55, 700, 10 << 16};
    // Each eye gets a half 160 pixels wide. The view factors depend on this edge and must be
    // recomputed after it changes.
    vs.views.current_view->right = 159;
    compute_view_factors(vs.views.current_view);
    compute_orbit_distance();
    vs.sw.stereo_off = 0;
    add_square();
    // Stereo frames alternate between pages 2 and 0 and leave page 1 out, unlike the mono cycle.
    for (const int page : {2, 0, 2}) {
        vs.frame.redraw = 1;
        refresh_display();
        EXPECT_EQ(vs.frame.display_page, page);
        EXPECT_EQ(vga().start_register(), 16000 * page);
        // The square where both eyes converge: left half, and mirrored in the right.
        EXPECT_EQ(pixel(page, 79, 100), 0xF0);
        EXPECT_EQ(pixel(page, 238, 100), 0xF0);
        EXPECT_EQ(pixel(page, 159, 100), 3);
        EXPECT_EQ(pixel(page, 5, 5), 3);  // no backdrop in stereo
    }
}

TEST_F(Frame, GlassesStereoDrawsOnePagePerEyeWithItsMark)
{
    vs.sw.mirror = 0;
    vs.sw.stereo_off = 0;
    add_square();
    const int start = vga().start_register();
    // Each frame fills a pair of pages: the first pass 2 and 3, the second 0 and 1. Swapping
    // exchanges left_page and right_page within the pair.
    for (const int swap : {0, 1}) {
        vs.sw.swap_eyes = static_cast<int16_t>(swap);
        vs.frame.redraw = 1;
        refresh_display();
        const int page = swap ? 0 : 2;
        EXPECT_EQ(vs.frame.display_page, page);
        EXPECT_EQ(left_page, swap ? page + 1 : page);
        EXPECT_EQ(right_page, swap ? page : page + 1);
        for (const int p : {page, page + 1}) EXPECT_EQ(pixel(p, 159, 100), 0xF0) << p;
        // "L" at (20, 10) on the left page, "R" at (300, 10) on the right, in colour 0.
        auto marked = [](int p, int x0) {
            // Looks for colour 0 in one 8 x 8 character cell; the clear colour is 3, so an
            // unmarked cell has none.
            for (int y = 10; y < 18; ++y)
                for (int x = x0; x < x0 + 8; ++x)
                    if (pixel(p, x, y) == 0) return true;
            return false;
        };
        // In both passes the mark at x 20 is on the first page of the pair and the one at x 300 on
        // the second, whichever of them left_page names.
        EXPECT_TRUE(marked(page, 20));
        EXPECT_FALSE(marked(page, 300));
        EXPECT_TRUE(marked(page + 1, 300));
        EXPECT_FALSE(marked(page + 1, 20));
    }
    // The glasses' timer shows the pages; the frame does not.
    EXPECT_EQ(vga().start_register(), start);
}

}  // namespace
