// A pause of the host (the window's Pause key) stops the PC's clock: in the
// real pace the paused time is not counted, in virtual time nothing passes.
#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

TEST(Pause, ThePausedHostTimeIsNotCountedInTheRealPace)
{
    pc::Machine& m = pc::Machine::get();
    constexpr uint64_t second = 1'000'000'000, pause = 250'000'000;
    const uint64_t before_virtual = m.host_time_of(second);
    m.clock_stopped(pause);
    EXPECT_EQ(m.host_time_of(second), before_virtual) << "virtual time does not follow the host";

    m.set_pace(pc::Timeline::Pace::real);
    const uint64_t now = m.clock().now();
    const uint64_t before = m.host_time_of(now + second);
    m.clock_stopped(pause);
    EXPECT_EQ(m.host_time_of(now + second), before + pause) << "the same emulated moment comes later by the pause";
    EXPECT_EQ(m.clock().now(), now) << "and emulated time stood still";
    m.set_pace(pc::Timeline::Pace::virtual_time);
}

}  // namespace
