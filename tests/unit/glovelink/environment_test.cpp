// These tests run the machine on the Linux platform as the programs get it:
// the build starts them headless, with nothing on the ports, on the virtual
// clock, so that their timed cases repeat exactly however busy the host is.
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/uart.h"

TEST(LinuxPlatformTests, RunOnTheVirtualClockWithNothingAttached)
{
    pc::Machine& m = pc::Machine::get();
    EXPECT_EQ(m.clock().pace(), pc::Timeline::Pace::virtual_time);
    EXPECT_EQ(pc::com_port(0).line(), nullptr) << "COM1 has nothing on it";
}
