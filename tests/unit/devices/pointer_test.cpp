// The mouse-driven pointer: its start, the motion counters scaled into x, y
// and z, and which button changes it reports.
#include <gtest/gtest.h>

#include <cstring>

#include "demo/devices/pointer.h"
#include "pc/machine.h"

namespace {

pc::Mouse& driver_mouse() { return pc::Machine::get().mouse(); }

class Pointer : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver_mouse().set_present(true);
        ASSERT_NE(pointer_init(0, &p), 0);
    }
    // Moves the mouse by (dx, dy) screen pixels with the buttons held.
    static void move(int dx, int dy, int buttons)
    {
        int x, y, b;
        driver_mouse().get_state(&x, &y, &b);
        driver_mouse().set_state(x + dx, y + dy, buttons);
    }
    POINTER p{};
};

TEST_F(Pointer, InitClearsTheRecordAndReportsTheMouse)
{
    std::memset(&p, 0x5A, sizeof p);
    EXPECT_NE(pointer_init(7, &p), 0);
    EXPECT_EQ(p.type, 7);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 0);
    for (int32_t s : p.spare) EXPECT_EQ(s, 0);
    EXPECT_EQ(p.buttons, 0);
    EXPECT_EQ(p.state, 0);
    EXPECT_EQ(p.xmult, 1);
    EXPECT_EQ(p.zmult, 1);
    EXPECT_EQ(p.ymult, 1);
    for (int16_t v : p.values) EXPECT_EQ(v, 0);

    driver_mouse().set_present(false);
    EXPECT_EQ(pointer_init(0, &p), 0);
}

TEST_F(Pointer, InitForgetsMotionBeforeIt)
{
    move(30, -20, 0);
    ASSERT_NE(pointer_init(0, &p), 0);
    EXPECT_EQ(pointer_read(&p), 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST_F(Pointer, RightButtonTurnsVerticalMotionIntoDepth)
{
    // 10 counts towards the user with the right button: z falls by 10.
    move(0, 10, 2);
    EXPECT_NE(pointer_read(&p), 0);
    EXPECT_EQ(p.z, -10);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.buttons, 0);
    // The left button too: it stays in buttons.
    move(0, 10, 3);
    EXPECT_NE(pointer_read(&p), 0);
    EXPECT_EQ(p.z, -20);
    EXPECT_EQ(p.buttons, 1);
}

TEST_F(Pointer, MotionIsScaledIntoEachAxis)
{
    pointer_scale(&p, 3, 5, 2);
    EXPECT_EQ(p.xmult, 3);
    EXPECT_EQ(p.zmult, 5);
    EXPECT_EQ(p.ymult, 2);
    move(5, -4, 0);  // right and away from the user
    pointer_read(&p);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 8);
    EXPECT_EQ(p.z, 0);
    move(-2, -4, 2);
    pointer_read(&p);
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(p.y, 8);
    EXPECT_EQ(p.z, 20);
}

TEST_F(Pointer, MotionComesFromTheCountersNotThePosition)
{
    // Relative motion with the position unchanged (a pointer held at the
    // screen's edge) still moves it; motion since the last read adds up.
    driver_mouse().add_motion(7, 0);
    driver_mouse().add_motion(4, 3);
    EXPECT_NE(pointer_read(&p), 0);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, -3);
    EXPECT_EQ(pointer_read(&p), 0) << "the counters were taken";
    EXPECT_EQ(p.x, 11);
}

TEST_F(Pointer, ReportsMotionAndLeftButtonChangesOnly)
{
    struct Case { int dx, dy, buttons; bool reported; };
    for (const Case c : {Case{0, 0, 0, false}, Case{0, 0, 2, false}, Case{0, 0, 0, false}, Case{0, 0, 1, true},
                         Case{0, 0, 1, false}, Case{0, 0, 3, false}, Case{0, 0, 0, true}, Case{1, 0, 0, true},
                         Case{0, -1, 0, true}}) {
        move(c.dx, c.dy, c.buttons);
        EXPECT_EQ(pointer_read(&p) != 0, c.reported) << c.dx << "," << c.dy << " " << c.buttons;
        EXPECT_EQ(p.buttons, c.buttons & 1);
    }
}

TEST_F(Pointer, MoveSetsThePosition)
{
    pointer_move(&p, -5, 70000, 3);
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(p.y, 70000);
    EXPECT_EQ(p.z, 3);
    move(1, 1, 0);
    pointer_read(&p);
    EXPECT_EQ(p.x, -4);
    EXPECT_EQ(p.y, 69999);
}

}  // namespace
