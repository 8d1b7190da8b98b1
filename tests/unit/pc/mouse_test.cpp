// The mouse driver's button read (int 33h function 3): a press is held until
// the program has read it once, so a click between two reads is never lost.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"

namespace {

int read_buttons()
{
    pc::Regs r{};
    r.ax = 3;
    pc::int86(0x33, r);
    return r.bx;
}

struct Step {
    const char* what;
    std::vector<int> host;   // button states the host sets between two reads
    std::vector<int> reads;  // what the next reads return
};

class ButtonLatch : public ::testing::TestWithParam<Step> {};

TEST_P(ButtonLatch, EveryPressIsSeenOnceAndReleasesFollow)
{
    pc::Mouse& mouse = pc::Machine::get().mouse();
    mouse.set_present(true);
    pc::Regs reset{};
    pc::int86(0x33, reset);
    for (int b : GetParam().host) mouse.set_buttons(b);
    std::vector<int> got;
    for (size_t i = 0; i < GetParam().reads.size(); ++i) got.push_back(read_buttons());
    EXPECT_EQ(got, GetParam().reads) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, ButtonLatch,
    ::testing::Values(Step{"a click between two reads", {1, 0}, {1, 0, 0}},
                      Step{"a held press", {1}, {1, 1}},
                      Step{"two quick clicks between reads are one click", {1, 0, 1, 0}, {1, 0}},
                      Step{"a right click while the left is held", {1, 3, 1}, {3, 1}},
                      Step{"no press at all", {0}, {0}}));

TEST(Mouse, ResetForgetsAPressNotYetRead)
{
    pc::Mouse& mouse = pc::Machine::get().mouse();
    mouse.set_present(true);
    mouse.set_buttons(2);
    mouse.set_buttons(0);
    pc::Regs reset{};
    pc::int86(0x33, reset);
    EXPECT_EQ(read_buttons(), 0);
}

// Where the driver's reset puts the pointer: the screen's centre, as a mouse
// driver's reset does, until the host has put it where its own pointer is.
struct Start {
    const char* what;
    int mode;              // the video mode at the reset
    bool host_put;         // the host put the pointer at (40, 30) before it
    int cx, dx;            // what function 3 then reads
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.what; }

class ResetPosition : public ::testing::TestWithParam<Start> {};

TEST_P(ResetPosition, IsTheCentreUntilTheHostSaysWhere)
{
    const Start c = GetParam();
    pc::Mouse& mouse = pc::Machine::get().mouse();
    const int mode = pc::Machine::get().bios().video_mode();
    mouse.power_on();
    mouse.set_present(true);
    pc::bios_set_mode(c.mode);
    if (c.host_put) mouse.set_position(40, 30);
    pc::Regs reset{};
    pc::int86(0x33, reset);
    pc::Regs r{};
    r.ax = 3;
    pc::int86(0x33, r);
    pc::bios_set_mode(mode);
    EXPECT_EQ(r.cx, c.cx) << c.what;
    EXPECT_EQ(r.dx, c.dx) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, ResetPosition,
    ::testing::Values(Start{"320x200 before any host motion", 0x13, false, 320, 100},
                      Start{"640x350 before any host motion", 0x10, false, 320, 175},
                      Start{"320x200 with the host's pointer in the window", 0x13, true, 80, 30},
                      Start{"640x350 with the host's pointer in the window", 0x10, true, 40, 30}));

}  // namespace
