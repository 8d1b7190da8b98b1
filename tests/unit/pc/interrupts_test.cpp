// The PIC and interrupt delivery: handlers run on the program's thread, at
// the points where it touches the machine, only while its interrupt flag is
// set, never inside a cli() section or another handler.
#include <gtest/gtest.h>

#include <chrono>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

int calls = 0;
bool inside = false;
bool overlapped = false;
bool acknowledge = true;

void counting_handler()
{
    if (inside) overlapped = true;
    inside = true;
    ++calls;
    pc::Machine::get().delay_ns(200'000);
    inside = false;
    if (acknowledge) pc::out8(0x20, 0x20);
}

bool wait_for(int n, int ms = 1000)
{
    for (int i = 0; i < ms * 5 && calls < n; ++i) pc::Machine::get().delay_ns(200'000);
    return calls >= n;
}

struct Interrupts : ::testing::Test {
    void SetUp() override
    {
        calls = 0;
        overlapped = false;
        acknowledge = true;
        pc::set_vector(0x0C, counting_handler);
        pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) & ~0x10));
    }
    void TearDown() override { pc::Machine::get().reset(); }
};

// A reset puts back what a test changed: vectors, the interrupt flag and the
// controller, the timer's programming, the keyboard and the video mode.
TEST(MachineReset, PutsTheMachineBackAsItWasSwitchedOn)
{
    pc::Machine& m = pc::Machine::get();
    const uint8_t mask = m.pic().mask();
    const pc::Handler timer = pc::get_vector(8);
    pc::out8(0x21, 0xFF);
    pc::set_vector(8, counting_handler);
    pc::set_vector(0x0C, counting_handler);
    m.pic().raise(4);
    pc::out8(0x43, 0x34);  // the timer's channel 0 reprogrammed
    pc::out8(0x40, 0x10);
    pc::out8(0x40, 0x00);
    m.keyboard().push(0x1E61);
    pc::bios_set_mode(0x13);
    pc::cli();

    calls = 0;
    m.reset();
    EXPECT_EQ(pc::get_vector(8), timer);
    EXPECT_EQ(pc::get_vector(0x0C), nullptr);
    EXPECT_EQ(m.pic().mask(), mask);
    EXPECT_EQ(m.pic().pending(), 0);
    EXPECT_TRUE(pc::interrupts_enabled());
    EXPECT_EQ(m.pit().reload(), 65536u);
    EXPECT_EQ(m.pit().mode(), 3);
    EXPECT_TRUE(m.keyboard().empty());
    EXPECT_EQ(m.bios().video_mode(), 3);
    EXPECT_FALSE(m.vga().graphics());
    // The standard timer handler counts ticks again.
    const uint32_t ticks = pc::bios_ticks();
    m.delay_ms(200);
    EXPECT_GE(pc::bios_ticks(), ticks + 3);
    EXPECT_EQ(calls, 0);
}

TEST_F(Interrupts, IrqGoesToVector8PlusN)
{
    pc::Machine::get().pic().raise(4);
    EXPECT_TRUE(wait_for(1));
}

TEST_F(Interrupts, MaskedIrqWaitsUntilUnmasked)
{
    pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) | 0x10));
    pc::Machine::get().pic().raise(4);
    pc::delay_ms(20);
    EXPECT_EQ(calls, 0);
    pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) & ~0x10));
    EXPECT_TRUE(wait_for(1));
}

TEST_F(Interrupts, CliKeepsHandlersOutAndNestedCliIsANoOp)
{
    pc::cli();
    pc::cli();
    EXPECT_FALSE(pc::interrupts_enabled());
    pc::Machine::get().pic().raise(4);
    pc::delay_ms(20);
    EXPECT_EQ(calls, 0) << "a handler ran inside a cli section";
    pc::sti();
    EXPECT_TRUE(pc::interrupts_enabled());
    EXPECT_TRUE(wait_for(1));
}

TEST_F(Interrupts, WithoutEndOfInterruptNoFurtherIrqIsDelivered)
{
    acknowledge = false;
    pc::Machine::get().pic().raise(4);
    ASSERT_TRUE(wait_for(1));
    pc::Machine::get().pic().raise(4);
    pc::delay_ms(20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(pc::Machine::get().pic().in_service() & 0x10);
    pc::out8(0x20, 0x20);  // the non-specific EOI frees the line
    EXPECT_TRUE(wait_for(2));
}

TEST_F(Interrupts, HandlersNeverOverlapEachOtherOrTheProgramsCliSections)
{
    for (int i = 0; i < 200; ++i) {
        pc::cli();
        pc::Machine::get().pic().raise(4);
        // Port accesses and time inside the section run events, not handlers.
        (void)pc::in8(0x21);
        pc::Machine::get().delay_ns(20'000);
        EXPECT_EQ(calls, i) << "handler running inside cli";
        pc::sti();
        // The request waiting for the flag is taken at once.
        EXPECT_EQ(calls, i + 1);
    }
    EXPECT_FALSE(overlapped);
}

TEST_F(Interrupts, AHandlerRunsWhereTheProgramTouchesTheMachineNotBesideIt)
{
    // A request raised while the program computes is taken at its next port
    // access, on its own thread.
    pc::Machine::get().pic().raise(4);
    EXPECT_EQ(calls, 0);
    (void)pc::in8(0x21);
    EXPECT_EQ(calls, 1);
}

TEST(SoftwareInterrupts, CallVectorRunsTheInstalledHandler)
{
    static int hits = 0;
    pc::set_vector(0x80, [] { ++hits; });
    pc::call_vector(0x80);
    pc::call_vector(0x80);
    EXPECT_EQ(hits, 2);
    pc::set_vector(0x80, nullptr);
    pc::call_vector(0x80);  // nothing installed: nothing happens
    EXPECT_EQ(hits, 2);
}

TEST(Delay, DelayMsWaitsAtLeastThatLong)
{
    const uint64_t t0 = pc::now_ns();
    pc::delay_ms(30);
    EXPECT_GE(pc::now_ns() - t0, 30'000'000u);
}

}  // namespace
