// The interval timer through its ports, and the BIOS tick it drives.
#include <gtest/gtest.h>


#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

int timer_calls = 0;
// The write to port 0x20 ends the interrupt. Without it the controller would hold back every later
// timer interrupt and the count would stop at one.
void counting_timer() { ++timer_calls; pc::out8(0x20, 0x20); }

// The control word goes first, then the low and the high byte. A count of 0 means 65536.
void program(uint8_t control, uint32_t count)
{
    pc::out8(0x43, control);
    pc::out8(0x40, static_cast<uint8_t>(count));
    pc::out8(0x40, static_cast<uint8_t>(count >> 8));
}

// Control word 0 latches channel 0, so both bytes belong to the same moment although the counter
// runs on between the reads.
uint16_t latched_count()
{
    pc::out8(0x43, 0x00);
    const uint8_t lo = pc::in8(0x40);
    const uint8_t hi = pc::in8(0x40);
    return static_cast<uint16_t>(lo | hi << 8);
}

TEST(Pit, TheBiosTickRunsAt18Point2HzFromPowerOn)
{
    EXPECT_EQ(pc::Machine::get().pit().reload(), 65536u);
    const uint32_t t0 = pc::bios_ticks();
    pc::delay_ms(1100);
    const uint32_t n = pc::bios_ticks() - t0;
    // 1.1 s at 54.9 ms a tick, on the machine's own clock.
    EXPECT_GE(n, 20u);
    // 1100 / 54.925 is 20.03 periods, so 20 or 21 ticks fall inside, depending on where in a
    // period the wait began.
    EXPECT_LE(n, 21u);
    pc::Regs r;
    r.ax = 0;
    pc::int86(0x1A, r);
    EXPECT_GE((static_cast<uint32_t>(r.cx) << 16 | r.dx), t0 + n);
}

TEST(Pit, Mode2AtAShortCountRaisesIrq0ThatOften)
{
    const pc::Handler old = pc::get_vector(8);
    pc::set_vector(8, counting_timer);
    timer_calls = 0;
    program(0x34, 6500);  // mode 2, LSB then MSB: 183.6 Hz
    EXPECT_EQ(pc::Machine::get().pit().mode(), 2);
    EXPECT_EQ(pc::Machine::get().pit().reload(), 6500u);
    pc::delay_ms(500);
    const int n = timer_calls;
    // The rate goes back to normal before the old handler does, so the BIOS tick count is not
    // driven at 183.6 Hz.
    program(0x36, 0);  // back to mode 3, 65536
    pc::set_vector(8, old);
    EXPECT_GE(n, 70);
    EXPECT_LE(n, 96);
    EXPECT_EQ(pc::Machine::get().pit().reload(), 65536u);
}

TEST(Pit, LatchedCountsRunDownWithinThePeriod)
{
    program(0x34, 60000);
    const uint16_t a = latched_count();
    pc::Machine::get().delay_ns(2'000'000);  // about 2386 counts
    const uint16_t b = latched_count();
    EXPECT_GE(a, 1);
    EXPECT_LE(a, 60000);
    // The counter runs down, so a - b is the distance covered. Adding 60000 covers a reload in
    // between: from 1000 to 58614 gives -57614 + 60000 = 2386.
    const int ran = (a - b + 60000) % 60000;
    EXPECT_GE(ran, 2000);
    EXPECT_LE(ran, 12000);
    program(0x36, 0);
}

TEST(Pit, ACountWithoutControlWordWaitsForTheNextPeriod)
{
    program(0x34, 0);  // 65536 counts: 54.9 ms periods
    pc::Machine::get().pit();
    pc::out8(0x40, 0x64);  // 100 ...
    pc::out8(0x40, 0x19);  // ... 6500, loaded at the end of this period
    EXPECT_EQ(pc::Machine::get().pit().reload(), 65536u);
    // Longer than two 54.9 ms periods, so the running one has surely ended and the new count is
    // loaded.
    pc::delay_ms(120);
    EXPECT_EQ(pc::Machine::get().pit().reload(), 6500u);
    program(0x36, 0);
}

TEST(Pit, ReadingTheCountTakesAboutAMicrosecond)
{
    const uint64_t t0 = pc::now_ns();
    for (int i = 0; i < 1000; ++i) (void)pc::in8(0x40);
    EXPECT_GE(pc::now_ns() - t0, 1'000'000u);
}

}  // namespace
