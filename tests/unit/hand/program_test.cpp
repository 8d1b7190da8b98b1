// The hand demo's glove keypad commands, its depth scaling and its two-page
// display.
#include <gtest/gtest.h>

#include <cstring>

#include "hand/bgi_hand.h"
#include "pc/graphics.h"
#include "pc/machine.h"

namespace {

// Drives the glove keypad handler, the depth scaler and the two-page display through their own
// calls. The key tests share global view and switch state, so the fixture sets those globals to
// known values and initialises the glove and cube records before each test. A press stores a code
// in the glove record and then hands glove and cube to the handler as often as asked. The depth
// test builds its own record for each case. The display tests open and close the display around
// each test and judge the drawing by the picture of the visible page.
struct Keys : ::testing::Test {
    void SetUp() override
    {
        // The limit table counts its first steps from these numbers, and the reset test expects
        // key 11 to bring them back.
        Draw_Center = VECTOR{30, 30, -200};
        Draw_Redraw = 0;
        Glove_Deglitch = 0;
        Cube_Auto = 1;
        Glove_Init(&glove);
        Cube_Init(&cube);
    }
    void press(int code, int times = 1)
    {
        // The key field is a signed byte, so codes above 127 arrive negative: 0x82 is stored as
        // -126.
        glove.keys = static_cast<int8_t>(code);
        for (int i = 0; i < times; ++i) Glove_Keys(&glove, &cube);
    }
    GLOVE_DATA glove;
    CUBE cube;
};

TEST_F(Keys, GloveRecordStartsClearedAndUnturned)
{
    GLOVE_DATA g;
    // A nonzero fill makes each check for 0 prove that Glove_Init wrote the field.
    std::memset(&g, 0x5A, sizeof g);
    Glove_Init(&g);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.z, 0);
    EXPECT_EQ(g.rot, 0);
    EXPECT_EQ(g.fingers, 0);
    EXPECT_EQ(g.keys, 0);
    EXPECT_EQ(g.gstat1, 6);
    EXPECT_EQ(g.gstat2, 0);
    EXPECT_EQ(g.rxflags, 0);
    EXPECT_EQ(g.nmissed, 0);
}

TEST_F(Keys, EyeMovesInStepsOfFiveUpToItsLimits)
{
    // axis points to a member of VECTOR, so one loop can check whichever coordinate a key moves;
    // first is the value after one press.
    struct Case { int key; int16_t VECTOR::*axis; int first, limit; };
    const Case cases[] = {
        {5, &VECTOR::z, -205, -300},
        {6, &VECTOR::z, -195, -175},
        {12, &VECTOR::y, 35, 50},
        {15, &VECTOR::y, 25, -50},
        {13, &VECTOR::x, 35, 50},
        {14, &VECTOR::x, 25, -50},
    };
    for (const Case& c : cases) {
        // Each key starts again from 30, 30, -200 with the redraw flag down.
        SetUp();
        press(c.key);
        EXPECT_EQ(Draw_Center.*c.axis, c.first) << "key " << c.key;
        EXPECT_EQ(Draw_Redraw, 1) << "key " << c.key;
        // Forty steps of five cover 200, more than the longest way left, the 95 from -205 to -300.
        press(c.key, 40);
        EXPECT_EQ(Draw_Center.*c.axis, c.limit) << "key " << c.key;
    }
    // Held after the limit, the view stays and is redrawn.
    Draw_Redraw = 0;
    // The last case left z at -200, so twenty presses reach -300 and the other ten push against
    // the limit.
    press(5, 30);
    EXPECT_EQ(Draw_Center.z, -300);
    press(5);
    EXPECT_EQ(Draw_Center.z, -300);
    EXPECT_EQ(Draw_Redraw, 1);
}

TEST_F(Keys, KeyNineTurnsTheDrawnHandRoundTheTwelfths)
{
    // The key counts down and wraps: 0 goes to 11, and five more presses lead to 6.
    glove.gstat1 = 0;
    press(9);
    EXPECT_EQ(glove.gstat1, 11);
    press(9, 5);
    EXPECT_EQ(glove.gstat1, 6);
    EXPECT_EQ(Draw_Redraw, 0);
}

TEST_F(Keys, SwitchesAndCatch)
{
    press(1);
    EXPECT_EQ(Glove_Deglitch, 1);
    press(2);
    EXPECT_EQ(Glove_Deglitch, 0);
    press(4);
    EXPECT_EQ(Cube_Auto, 0);
    press(3);
    EXPECT_EQ(Cube_Auto, 1);
    press(0x82);
    EXPECT_EQ(cube.grab, 1);
    EXPECT_EQ(Draw_Redraw, 0);
}

TEST_F(Keys, OtherCodesDoNothing)
{
    const GLOVE_DATA g0 = glove;
    // 0x81 would switch the deglitch on, as code 1 does, if the handler dropped the high bit.
    for (int code : {0, 7, 8, 10, 16, 0x7F, 0x80, 0x81, 0xFF}) {
        glove = g0;
        press(code);
        EXPECT_EQ(Draw_Center.x, 30) << code;
        EXPECT_EQ(Draw_Center.y, 30) << code;
        EXPECT_EQ(Draw_Center.z, -200) << code;
        EXPECT_EQ(Draw_Redraw, 0) << code;
        EXPECT_EQ(Glove_Deglitch, 0) << code;
        EXPECT_EQ(Cube_Auto, 1) << code;
        EXPECT_EQ(cube.grab, 0) << code;
        EXPECT_EQ(glove.gstat1, 6) << code;
    }
}

TEST_F(Keys, ResetPutsViewGloveAndCubeBack)
{
    press(5, 3);
    press(13, 2);
    glove.x = 50;
    glove.gstat1 = 2;
    cube.x = 90;
    cube.vy = -7;
    cube.grab = 1;
    // The view keys above raised the flag, so it is lowered here to show that the reset raises it
    // by itself.
    Draw_Redraw = 0;
    press(11);
    EXPECT_EQ(Draw_Center.x, 30);
    EXPECT_EQ(Draw_Center.y, 30);
    EXPECT_EQ(Draw_Center.z, -200);
    EXPECT_EQ(glove.x, 0);
    EXPECT_EQ(glove.gstat1, 6);
    EXPECT_EQ(cube.x, 0);
    EXPECT_EQ(cube.y, -30);
    EXPECT_EQ(cube.vy, 5);
    EXPECT_EQ(cube.grab, 0);
    EXPECT_EQ(Draw_Redraw, 1);
}

TEST(Glove, DepthIsScaledByThreeAndLimited)
{
    struct Case { int in, out; };
    // 42 gives 126 and still fits, while 43 would give 129 and is held at 127. The lower limit is
    // -127, so -128 does not survive either.
    for (const Case c : {Case{50, 127}, Case{-50, -127}, Case{20, 60}, Case{-20, -60}, Case{42, 126},
                         Case{43, 127}, Case{-43, -127}, Case{0, 0}, Case{127, 127}, Case{-128, -127}}) {
        GLOVE_DATA g;
        Glove_Init(&g);
        g.z = static_cast<int8_t>(c.in);
        g.x = 9;
        Glove_ScaleZ(&g);
        EXPECT_EQ(g.z, c.out) << c.in;
        EXPECT_EQ(g.x, 9);
    }
}

struct Display : ::testing::Test {
    void SetUp() override { Disp_Init(); }
    void TearDown() override { Disp_Exit(); }
    static pc::Picture shown() { return pc::Machine::get().vga().picture(true); }
};

TEST_F(Display, FlipShowsThePageJustDrawn)
{
    EXPECT_EQ(BGI_Page, 0);
    // BGI_Page names the page being drawn, so 0 takes the lines while 1 is on the screen.
    setactivepage(0);
    setvisualpage(1);
    cleardevice();
    setcolor(15);
    line(0, 0, 10, 0);  // on page 0, which is being drawn
    EXPECT_EQ(shown().at(5, 0), 0);
    Disp_Flip();
    EXPECT_EQ(BGI_Page, 1);
    EXPECT_NE(shown().at(5, 0), 0);
    // Drawing now goes to page 1, out of sight.
    cleardevice();
    line(0, 2, 10, 2);
    EXPECT_EQ(shown().at(5, 2), 0);
    Disp_Flip();
    EXPECT_EQ(BGI_Page, 0);
    EXPECT_NE(shown().at(5, 2), 0);
    // Page 1 is shown now, and the line on row 0 belongs to page 0.
    EXPECT_EQ(shown().at(5, 0), 0);
}

TEST_F(Display, RedrawPutsTheRoomOnBothPagesAndDrawsByExclusiveOr)
{
    Draw_Redraw = 1;
    Disp_Redraw();
    EXPECT_EQ(Draw_Redraw, 0);
    const pc::Picture room = shown();
    EXPECT_EQ(room.at(403, 118), 1) << "the room's far corner, blue";
    Disp_Flip();
    EXPECT_EQ(shown().pixels, room.pixels) << "the other page holds the room too";
    // A white line across the blue corner, on each page in turn.
    setcolor(15);
    line(403, 100, 403, 130);
    EXPECT_EQ(shown().pixels, room.pixels) << "drawn out of sight";
    Disp_Flip();
    // Blue 1 with white 15 gives colour 14, which is palette entry 62; over black the line stays
    // 15, entry 63.
    EXPECT_EQ(shown().at(403, 118), 62) << "blue exclusive-or white is yellow";
    EXPECT_EQ(shown().at(403, 105), 63);
    line(403, 100, 403, 130);
    Disp_Flip();
    // The same line again on each page takes it away.
    line(403, 100, 403, 130);
    Disp_Flip();
    EXPECT_EQ(shown().pixels, room.pixels);
    // This takes away the second page's line, so both pages end as the bare room.
    line(403, 100, 403, 130);
    Disp_Flip();
    EXPECT_EQ(shown().pixels, room.pixels);
}

}  // namespace
