// The mouse through the driver: change reporting, the nested hide count and
// the software cursor on its page.
#include <gtest/gtest.h>

#include <climits>

#include "demo/devices/mouse.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "pc/machine.h"
#include "render/vga_probe.h"

namespace {

pc::Mouse& driver_mouse() { return pc::Machine::get().mouse(); }

constexpr int background = 3;

// Pixels of the 8 x 10 box at (x, y) of the page that are not background.
int marked(int page, int x, int y)
{
    int n = 0;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 8; ++c) n += pixel(page, x + c, y + r) != background;
    return n;
}

class Mouse : public Display {
protected:
    void SetUp() override
    {
        Display::SetUp();
        for (int p = 0; p < 4; ++p) clear_display(p);
        driver_mouse().set_present(true);
    }
    void TearDown() override { touched = true; }
    static inline bool touched = false;  // a test of this file has used the module
    // A mouse at (x, y) of the screen with the buttons, known to the module.
    void place(int x, int y, int buttons)
    {
        driver_mouse().set_state(x, y, buttons);
        int16_t mx, my;
        uint16_t mb;
        mouse_read(&mx, &my, &mb);
    }
};

TEST_F(Mouse, FirstReadComparesWithTheStartValues)
{
    if (touched) GTEST_SKIP() << "the start values are gone once another test of the module ran";
    ASSERT_EQ(mouse_last_x, 160);
    ASSERT_EQ(mouse_last_y, 100);
    ASSERT_EQ(mouse_last_buttons, 0);
    ASSERT_EQ(mouse_hide_count, -1);
    driver_mouse().set_state(160, 100, 0);
    int16_t x, y;
    uint16_t b;
    EXPECT_EQ(mouse_read(&x, &y, &b), 0);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
}

TEST_F(Mouse, InitResetsTheDriverAndHidesTheCursor)
{
    mouse_hide_count = 0;
    EXPECT_NE(mouse_init(), 0);
    EXPECT_EQ(mouse_hide_count, -1);
    driver_mouse().set_present(false);
    EXPECT_EQ(mouse_init(), 0);
}

TEST_F(Mouse, ReadReportsEachChangeOnce)
{
    place(100, 50, 0);
    struct Case { int x, y, buttons; int changed; };
    for (const Case c : {Case{100, 50, 0, 0}, Case{319, 50, 0, 1}, Case{319, 50, 0, 0}, Case{319, 199, 0, 1},
                         Case{319, 199, 2, 1}, Case{319, 199, 2, 0}, Case{0, 0, 1, 1}}) {
        driver_mouse().set_state(c.x, c.y, c.buttons);
        int16_t x, y;
        uint16_t b;
        EXPECT_EQ(mouse_read(&x, &y, &b), c.changed) << c.x << "," << c.y << " " << c.buttons;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(b, c.buttons);
        EXPECT_EQ(mouse_last_x, c.x);
        EXPECT_EQ(mouse_last_y, c.y);
        EXPECT_EQ(mouse_last_buttons, c.buttons);
    }
}

TEST_F(Mouse, PositionStaysOnTheScreen)
{
    // A pointer put off the screen (by a script) reads at the nearest edge.
    struct Case { int x, y; int16_t sx, sy; };
    for (const Case c : {Case{400, 250, 319, 199}, Case{-7, -1, 0, 0}, Case{320, 200, 319, 199},
                         Case{3400000, 100, 319, 100}, Case{INT_MAX, INT_MIN, 319, 0}, Case{INT_MIN, INT_MAX, 0, 199}}) {
        driver_mouse().set_state(c.x, c.y, 0);
        int16_t x, y;
        uint16_t b;
        mouse_read(&x, &y, &b);
        EXPECT_EQ(x, c.sx) << c.x;
        EXPECT_EQ(y, c.sy) << c.y;
    }
}

TEST_F(Mouse, HidesAndShowsNest)
{
    ASSERT_NE(mouse_init(), 0);
    place(40, 60, 0);
    EXPECT_EQ(marked(2, 40, 60), 0) << "hidden after init";
    mouse_show(2);
    EXPECT_EQ(mouse_hide_count, 0);
    EXPECT_EQ(mouse_page, 2);
    const int cursor = marked(2, 40, 60);
    EXPECT_GT(cursor, 0);
    for (int p : {0, 1, 3}) EXPECT_EQ(marked(p, 40, 60), 0) << p;

    EXPECT_EQ(mouse_hide(), 2);
    EXPECT_EQ(mouse_hide(), 2);
    EXPECT_EQ(mouse_hide_count, -2);
    EXPECT_EQ(marked(2, 40, 60), 0) << "erased";
    mouse_show(2);
    EXPECT_EQ(marked(2, 40, 60), 0) << "one show after two hides stays hidden";
    mouse_show(2);
    EXPECT_EQ(marked(2, 40, 60), cursor);
    EXPECT_EQ(mouse_hide_count, 0);
}

TEST_F(Mouse, ShownCursorFollowsTheMouseOnItsPage)
{
    ASSERT_NE(mouse_init(), 0);
    place(10, 20, 0);
    mouse_show(1);
    set_drawpage(0);
    const int cursor = marked(1, 10, 20);
    ASSERT_GT(cursor, 0);

    driver_mouse().set_state(200, 150, 0);
    int16_t x, y;
    uint16_t b;
    ASSERT_EQ(mouse_read(&x, &y, &b), 1);
    EXPECT_EQ(marked(1, 10, 20), 0) << "the old place is restored";
    EXPECT_EQ(marked(1, 200, 150), cursor);
    EXPECT_EQ(dpaddr, page_size) << "the cursor's page is selected for drawing";
    EXPECT_EQ(marked(0, 200, 150), 0);

    // Hidden, the cursor stays off the screen however the mouse moves.
    EXPECT_EQ(mouse_hide(), 1);
    driver_mouse().set_state(100, 100, 1);
    ASSERT_EQ(mouse_read(&x, &y, &b), 1);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(marked(p, 100, 100), 0) << p;
        EXPECT_EQ(marked(p, 200, 150), 0) << p;
    }
    // Shown on another page, it appears there at the last position.
    mouse_show(3);
    EXPECT_EQ(mouse_page, 3);
    EXPECT_EQ(marked(3, 100, 100), cursor);
    EXPECT_EQ(marked(1, 100, 100), 0);
    mouse_hide();
}

}  // namespace
