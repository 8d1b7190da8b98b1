// The display driver interface: entering the mode, polygons by colour word,
// outlines, boxes and text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <sys/wait.h>

#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/render.h"
#include "pc/pc.h"
#include "vga_probe.h"
#include "portable.h"

namespace {

using Interface = Display;

// Corners as x, y pairs: (10,10), (10,20), (20,20), (20,10).
constexpr int square[] = {10, 10, 10, 20, 20, 20, 20, 10};

// Reads the write mode back from the VGA: 5 selects the graphics controller's mode register, whose
// low two bits hold it. The index port is left at 5.
uint8_t gc_write_mode()
{
    pc::out8(0x3CE, 5);
    return pc::in8(0x3CF) & 3;
}

TEST_F(Interface, EnterGraphicsShowsAndDrawsAClearedPageZero)
{
    // Page 0 is filled with colour 8 and both page settings are moved away from 0, so the checks
    // below hold only if enter_graphics itself clears the page and selects it for drawing and
    // showing.
    clr_page(0, 8);
    set_drawpage(2);
    set_vidpage(1, 0);
    ASSERT_EQ(enter_graphics(), 0);
    EXPECT_EQ(dpaddr, 0);
    EXPECT_EQ(vga().start_register(), 0);
    EXPECT_EQ(columns_with(0, 100, 0), range(0, 319));
    EXPECT_TRUE(strip_intact());
    EXPECT_EQ(screeninfo.xcent, 160);
    EXPECT_EQ(screeninfo.ycent, 100);
    EXPECT_EQ(screeninfo.xmax, 319);
    EXPECT_EQ(screeninfo.pages, 4);

    // The cleared page is expected in colour 3, not 0, right down to its last row.
    clear_display(2);
    EXPECT_EQ(columns_with(2, 199, 3), range(0, 319));

    ASSERT_EQ(exit_graphics(), 0);
    EXPECT_FALSE(vga().graphics());
}

// Run in a child process: without a display the window cannot be shown,
// the mode set does not take and entering graphics must say so.
TEST(EnterGraphics, FailsWhenTheWindowCannotBeShown)
{
    // The test plays both roles: the variable is set only in the command below, so the child takes
    // this branch and exits before it could start a child of its own.
    if (std::getenv("DESKVR_TEST_NO_WINDOW")) {
        EXPECT_NE(enter_graphics(), 0);
        EXPECT_FALSE(vga().graphics());
        // A status of its own, so that the parent knows this ran.
        std::exit(::testing::Test::HasFailure() ? 1 : 42);
    }
    SKIP_UNLESS_OWN_PROCESSES();
    // Unsets the display variables, asks for the window driver and runs this same executable, with
    // the filter holding it to this one test.
    const std::string cmd =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DESKVR_VIDEO=window DESKVR_TEST_NO_WINDOW=1 '" +
        std::filesystem::read_symlink("/proc/self/exe").string() +
        "' --gtest_filter=EnterGraphics.FailsWhenTheWindowCannotBeShown >/dev/null 2>&1";
    // std::system returns a wait status, so a normal exit is checked before the code is taken out.
    // A child that ran no test would exit with 0, not 42.
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

// In 0x901F the low byte is the fill colour and the top bit asks for the outline, drawn in colour
// 15 over the polygon's edge.
TEST_F(Interface, HighlightedLitPolygonIsFilledAndOutlined)
{
    user_setup_blitter();
    user_render_poly(4, square, 0x901F, 0);
    user_reset_blitter();
    EXPECT_EQ(pixel(0, 15, 15), 0x1F);
    for (int x = 10; x <= 20; ++x) {
        EXPECT_EQ(pixel(0, x, 10), 15) << x;
        EXPECT_EQ(pixel(0, x, 20), 15) << x;
    }
    for (int y = 10; y <= 20; ++y) {
        EXPECT_EQ(pixel(0, 10, y), 15) << y;
        EXPECT_EQ(pixel(0, 20, y), 15) << y;
    }
    // Drawing must leave write mode 0 behind, whatever mode it used on the way.
    EXPECT_EQ(gc_write_mode(), 0);
}

// Without the top bit only the fill remains: it includes the right column 20 but stops before the
// bottom row 20.
TEST_F(Interface, PlainPolygonHasNoOutline)
{
    user_setup_blitter();
    user_render_poly(4, square, 0x1042, 0);
    user_reset_blitter();
    for (int y = 10; y < 20; ++y) EXPECT_EQ(columns_with(0, y, 0x42), range(10, 20)) << y;
    EXPECT_EQ(columns_with(0, 20, 0x42), std::vector<int>{});
    EXPECT_EQ(columns_with(0, 15, 15), std::vector<int>{});
}

// Outlines come out in 13 whether or not the colour word has its top bit set, and neither word's
// own colour is used.
TEST_F(Interface, WireframeDrawsOnlyOutlines)
{
    wireframe = 1;
    user_setup_blitter();
    user_render_poly(4, square, 0x901F, 0);
    const int other[] = {50, 10, 50, 20, 60, 20};
    user_render_poly(3, other, 0x0042, 0);
    user_reset_blitter();
    EXPECT_EQ(pixel(0, 15, 15), 0);
    EXPECT_EQ(pixel(0, 10, 15), 13);
    EXPECT_EQ(pixel(0, 15, 20), 13);
    EXPECT_EQ(pixel(0, 55, 15), 13);  // the diagonal back to the first point
    // (52,18) lies inside the triangle, so 0 here shows that it was not filled.
    EXPECT_EQ(pixel(0, 52, 18), 0);
    EXPECT_EQ(columns_with(0, 12, 0x42), std::vector<int>{});
}

// Neither the highlight's 15 nor the wireframe's 13 replaces the line's colour. The second pass
// draws over the first in 0x61 instead of 0x60, so the earlier line cannot satisfy its check.
TEST_F(Interface, TwoPointsAreALineInTheirOwnColourInEitherMode)
{
    const int line[] = {30, 40, 60, 40};
    for (int mode : {0, 1}) {
        wireframe = mode;
        user_setup_blitter();
        user_render_poly(2, line, 0x9000 | (0x60 + mode), 0);
        user_reset_blitter();
        EXPECT_EQ(columns_with(0, 40, static_cast<uint8_t>(0x60 + mode)), range(30, 60)) << mode;
    }
}

// The plain point is checked before the highlighted one is drawn at the same place, as afterwards
// its absence could not be seen.
TEST_F(Interface, SinglePointShowsOnlyWhenHighlighted)
{
    const int point[] = {100, 100};
    user_setup_blitter();
    user_render_poly(1, point, 0x1042, 0);
    EXPECT_EQ(pixel(0, 100, 100), 0);
    user_render_poly(1, point, 0x9042, 0);
    user_reset_blitter();
    EXPECT_EQ(pixel(0, 100, 100), 15);
    EXPECT_EQ(columns_with(0, 100, 15), std::vector<int>{100});
}

TEST_F(Interface, SurfaceBitsPickTheFiller)
{
    clr_page(0, 1);
    const int rect[] = {0, 20, 0, 24, 7, 24, 7, 20};
    user_setup_blitter();
    ptpoly(4, rect, 0x0042);  // absolute
    EXPECT_EQ(columns_with(0, 20, 0x42), range(0, 7));
    ptpoly(4, rect, 0x1043);  // cosine-lit: the same filler
    EXPECT_EQ(columns_with(0, 23, 0x43), range(0, 7));
    ptpoly(4, rect, 0x2035);  // metal: every pixel, the wave's level
    EXPECT_EQ(columns_with(0, 20, 0x30 + 6), range(0, 7));  // counter 5 + 20 = 25: level 15 - 9
    // One row down the counter is 26, so the level is 15 - 10 = 5.
    EXPECT_EQ(columns_with(0, 21, 0x30 + 5), range(0, 7));
    // Refills the page with colour 1, so that each pixel still holding 1 is one the glass filler
    // skipped.
    clr_page(0, 1);
    user_setup_blitter();
    ptpoly(4, rect, 0x3035);  // glass: the background shows through every second pixel
    user_reset_blitter();
    for (int y = 20; y < 24; ++y) {
        std::vector<int> shows;
        for (int x = 0; x < 8; ++x)
            if (pixel(0, x, y) == 1) shows.push_back(x);
        // The skipped pixels form a checkerboard: background stays where x + y is even.
        EXPECT_EQ(shows, (y % 2 ? std::vector<int>{1, 3, 5, 7} : std::vector<int>{0, 2, 4, 6})) << y;
        EXPECT_EQ(pixel(0, 8, y), 1);
    }
}

struct BoxCase {
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // the filled rectangle, or left > right for none
};

// GoogleTest finds this by name and prints a failing case as its corners instead of raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2; }

class Box : public Interface, public ::testing::WithParamInterface<BoxCase> {};

// The right column is included but the bottom row is not: -5,10 to 400,20 fills columns 0 to 319
// and rows 10 to 19. All 200 rows are checked, so stray pixels of the box colour outside the
// rectangle fail too.
TEST_P(Box, FillsItsClampedRectangle)
{
    const BoxCase& c = GetParam();
    user_box(c.x1, c.y1, c.x2, c.y2, 0x77);
    for (int y = 0; y < 200; ++y) {
        const bool inside = c.left <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_EQ(columns_with(0, y, 0x77), inside ? range(c.left, c.right) : std::vector<int>{}) << y;
    }
    EXPECT_EQ(gc_write_mode(), 0);
    EXPECT_TRUE(strip_intact());
}

INSTANTIATE_TEST_SUITE_P(Boxes, Box,
                         ::testing::Values(BoxCase{-5, 10, 400, 20, 0, 10, 319, 19},  // clamped to the screen
                                           BoxCase{3, 4, 9, 5, 3, 4, 9, 4},           // one row
                                           BoxCase{99, 83, 221, 117, 99, 83, 221, 116},
                                           BoxCase{5, 7, 6, 150, 5, 7, 6, 149},
                                           BoxCase{0, 0, 319, 199, 0, 0, 319, 198},
                                           BoxCase{20, 10, 10, 20, 1, 0, 0, 0},       // inside out
                                           BoxCase{10, 20, 20, 10, 1, 0, 0, 0},
                                           BoxCase{10, 10, 10, 20, 1, 0, 0, 0},       // no width
                                           BoxCase{10, 10, 20, 10, 1, 0, 0, 0},       // no height
                                           BoxCase{-30, -30, -1, -1, 1, 0, 0, 0}));   // off the screen

// Unlike user_box, the outline includes its bottom row: 40 and 45 are full lines, and the rows
// between have just columns 30 and 35.
TEST_F(Interface, VgaboxOutlinesOnly)
{
    vgabox(30, 40, 35, 45, 0x21);
    for (int y = 40; y <= 45; ++y)
        EXPECT_EQ(columns_with(0, y, 0x21), (y == 40 || y == 45 ? range(30, 35) : std::vector<int>{30, 35})) << y;
    EXPECT_EQ(gc_write_mode(), 0);
}

// Draws the same text through each function on a page of its own and compares the whole pages.
TEST_F(Interface, UserTextIsPrintxyc)
{
    user_text(40, 60, 14, "Menu");
    set_drawpage(1);
    printxyc(40, 60, 14, "Menu");
    set_drawpage(0);
    EXPECT_EQ(page_pixels(0), page_pixels(1));
    // Two blank pages would also be equal, so some text pixels must be present.
    EXPECT_GT(columns_with(0, 62, 14).size(), 0u);
}

}  // namespace
