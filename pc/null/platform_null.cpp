// The null platform: no window, no terminal, nothing on the serial and
// parallel ports, and virtual time, so that a test of the PC's core runs the
// same on any machine at any load. A test that switches to the real pace
// gets the host's steady clock and plain sleeps.
#include <chrono>
#include <thread>

#include "pc/machine.h"
#include "pc/platform.h"

namespace pc {

namespace {

class NullPlatform : public Platform {
public:
    explicit NullPlatform(Machine& machine)
    {
        machine.clock().set_pace(Timeline::Pace::virtual_time);
        machine.lpt1().attach(std::make_unique<NoLptDevice>());
    }
    uint64_t host_ns() override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    void poll() override {}
    void wait(uint64_t deadline) override
    {
        // Nothing can arrive: a wait lasts until its deadline.
        if (deadline == never) return;
        const uint64_t now = host_ns();
        if (deadline > now) std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - now));
    }
    bool video_mode(bool) override { return true; }
};

}  // namespace

std::unique_ptr<Platform> make_platform(Machine& machine) { return std::make_unique<NullPlatform>(machine); }

std::string platform_help() { return ""; }

void platform_switches(int&, char**) {}

}  // namespace pc
