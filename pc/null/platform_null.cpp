// The null platform: no window, no terminal, nothing on the serial and
// parallel ports, and virtual time, so that a test of the PC's core runs the
// same on any machine at any load. Host time is emulated time here.
#include "pc/machine.h"
#include "pc/platform.h"

namespace pc {

namespace {

class NullPlatform : public Platform {
public:
    explicit NullPlatform(Machine& machine) : machine_(machine)
    {
        machine.clock().set_pace(Timeline::Pace::virtual_time);
        machine.lpt1().attach(std::make_unique<NoLptDevice>());
    }
    uint64_t host_ns() override { return machine_.clock().now(); }
    void poll() override {}
    bool wait(uint64_t) override { return false; }
    bool video_mode(bool) override { return true; }

private:
    Machine& machine_;
};

}  // namespace

std::unique_ptr<Platform> make_platform(Machine& machine) { return std::make_unique<NullPlatform>(machine); }

}  // namespace pc
