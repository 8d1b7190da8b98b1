// The joystick on the game port: presence, the bounded axis count, button
// bits of either stick, scaling and calibration.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "demo/devices/joystick.h"
#include "pc/machine.h"

namespace {

pc::GamePort& game_port() { return pc::Machine::get().game_port(); }

// An axis with no stick never times out: its count stops at the bound.
constexpr int16_t unanswered = joystick_max_count - 1;

class Joystick : public ::testing::Test {
protected:
    void SetUp() override { unplug(); }
    void TearDown() override { unplug(); }
    static void unplug()
    {
        game_port().set_stick(0, false);
        game_port().set_stick(1, false);
    }
    JOYSTICK joy{};
};

TEST_F(Joystick, CheckReportsTheSticksWhoseTimersRunOut)
{
    struct Case { bool first, second; int present; };
    for (const Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
        game_port().set_stick(0, c.first);
        game_port().set_stick(1, c.second);
        EXPECT_EQ(joystick_check(&joy), c.present) << c.first << c.second;
    }
}

TEST_F(Joystick, ReadWithoutAStickEndsAtTheBoundAndInitCentresOnIt)
{
    joystick_init(&joy, 0);
    EXPECT_EQ(joy.port, 0);
    EXPECT_EQ(joy.scale, 0);
    EXPECT_EQ(joy.cenx, unanswered);
    EXPECT_EQ(joy.ceny, unanswered);
    EXPECT_EQ(joy.buttons, 0);  // no stick: every button bit reads 1, not pressed
    ASSERT_EQ(joystick_read(&joy), 1);
    EXPECT_EQ(joy.x, 0);
    EXPECT_EQ(joy.y, 0);
    EXPECT_TRUE(pc::interrupts_enabled());
}

TEST_F(Joystick, ReadWithoutAPortReturnsAtOnceAndLeavesTheRecord)
{
    std::memset(&joy, 0x5A, sizeof joy);
    joy.port = -1;
    JOYSTICK before = joy;
    EXPECT_EQ(joystick_read(&joy), 0);
    EXPECT_EQ(std::memcmp(&before, &joy, sizeof joy), 0);
}

TEST_F(Joystick, SecondStickIsTimedOnItsOwnBits)
{
    // The second stick answers quickly; the first one is missing.
    game_port().set_stick(1, true, -1.0, 1.0);
    joy.port = 1;
    ASSERT_EQ(joystick_read(&joy), 1);
    EXPECT_LT(joy.x, unanswered);
    EXPECT_LT(joy.y, unanswered);
    // One read of the port takes a bus cycle (1 us) of the machine's clock:
    // the counts are the one-shots' times, 24 us at the left end and 1124 us
    // at the bottom, less the reads before the loop.
    EXPECT_NEAR(joy.x, 24, 3);
    EXPECT_NEAR(joy.y, 1124, 3);
    joy.port = 0;
    ASSERT_EQ(joystick_read(&joy), 1);
    EXPECT_EQ(joy.x, unanswered);
    EXPECT_EQ(joy.y, unanswered);
}

TEST_F(Joystick, ButtonsOfEitherStick)
{
    // The first joystick sees all four buttons; the second only its own two.
    struct Case { int first, second; uint16_t on_first, on_second; };
    for (const Case c : {Case{1, 0, 0x1, 0x0}, Case{2, 1, 0x6, 0x1}, Case{0, 3, 0xC, 0x3}, Case{3, 3, 0xF, 0x3}}) {
        game_port().set_stick(0, true, -1.0, -1.0, c.first);
        game_port().set_stick(1, true, -1.0, -1.0, c.second);
        joy.port = 0;
        joystick_read(&joy);
        EXPECT_EQ(joy.buttons, c.on_first) << c.first << " " << c.second;
        joy.port = 2;  // any port but 0 and -1 is the second joystick
        joystick_read(&joy);
        EXPECT_EQ(joy.buttons, c.on_second) << c.first << " " << c.second;
    }
}

TEST_F(Joystick, ScaledReadings)
{
    // Without a stick the raw count is the bound, so the centre sets the
    // reading exactly.
    joy.port = 0;
    joystick_setscale(&joy, 100);
    EXPECT_EQ(joy.scale, 100);
    struct Case { int16_t above, range; int16_t expect; };
    for (const Case c : {Case{50, 200, 25}, Case{-50, 200, -25}, Case{30, -100, -30}, Case{7, 3, 233},
                         Case{99, 0, 0}}) {
        joy.cenx = static_cast<int16_t>(unanswered - c.above);
        joy.ceny = static_cast<int16_t>(unanswered - c.above);
        joy.xrange = c.range;
        joy.yrange = c.range;
        joystick_read(&joy);
        EXPECT_EQ(joy.x, c.expect) << c.above << "/" << c.range;
        EXPECT_EQ(joy.y, c.expect) << c.above << "/" << c.range;
    }
}

TEST_F(Joystick, CalibrationTakesTheSpanBetweenTwoCorners)
{
    // The first stick is missing (its axes read the bound, placed by the
    // centre); the second one's button, seen by the first, is the press.
    joy.port = 0;
    joy.scale = 100;
    auto corner = [&](int n, int16_t x, int16_t y) {
        joy.cenx = static_cast<int16_t>(unanswered - x);
        joy.ceny = static_cast<int16_t>(unanswered - y);
        game_port().set_stick(1, true, 0, 0, 1);
        // The button comes up 200 ms later, on the machine's clock.
        static pc::Event release{[](void*, uint64_t) { game_port().set_stick(1, true, 0, 0, 0); }, nullptr};
        pc::Machine::get().clock().schedule(release, pc::Machine::get().clock().now() + 200'000'000);
        joystick_scale(&joy, n);
        EXPECT_EQ(joy.scale, 100) << "the scale is back after the point";
    };
    corner(0, 40, 10);
    EXPECT_EQ(joy.xrange, 40);
    EXPECT_EQ(joy.yrange, 10);
    corner(1, 240, 60);
    EXPECT_EQ(joy.xrange, 200);
    EXPECT_EQ(joy.yrange, 50);
}

TEST_F(Joystick, CalibrationWithoutAPortDoesNotWait)
{
    joy.port = -1;
    joy.scale = 100;
    joy.xrange = 7;
    joystick_scale(&joy, 0);
    EXPECT_EQ(joy.scale, 100);
    EXPECT_EQ(joy.xrange, 7);
}

}  // namespace
