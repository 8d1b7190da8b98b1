// The game port as a program polls it.
#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

// Counts polls until the axis bit falls, as a joystick driver does, with a limit.
int poll_axis(int bit, int limit)
{
    pc::out8(0x201, 0);
    int n = 0;
    while ((pc::in8(0x201) & (1 << bit)) && n < limit) ++n;
    return n;
}

TEST(GamePort, NoStickReadsAllOnesAndItsAxesNeverTimeOut)
{
    pc::Machine::get().game_port().set_stick(0, false);
    pc::Machine::get().game_port().set_stick(1, false);
    pc::out8(0x201, 0);
    EXPECT_EQ(pc::in8(0x201), 0xFF);
    EXPECT_EQ(poll_axis(0, 5000), 5000);
}

TEST(GamePort, AnAttachedStickTimesItsAxesByPositionAndShowsButtons)
{
    pc::GamePort& port = pc::Machine::get().game_port();
    port.set_stick(0, true, -1.0, 1.0, 1);
    pc::out8(0x201, 0);
    const uint8_t first = pc::in8(0x201);
    EXPECT_EQ(first & 0x03, 0x03) << "both timers run just after the write";
    EXPECT_EQ(first & 0x30, 0x20) << "button 1 pressed reads 0";
    pc::Machine::get().delay_ns(200'000);
    EXPECT_EQ(pc::in8(0x201) & 0x03, 0x02) << "x at the left end is done, y at the bottom still runs";
    pc::Machine::get().delay_ns(1'000'000);
    EXPECT_EQ(pc::in8(0x201) & 0x03, 0x00);
    port.set_stick(0, false);
}

}  // namespace
