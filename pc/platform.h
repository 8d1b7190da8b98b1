// What the PC's core needs from whatever it runs on: the host's clock and its
// one wait for input, the screen, and what hangs off the serial and parallel
// ports. The core includes nothing of the host; the platform is chosen when
// the program is linked: `pc_platform_linux` for Linux (window or headless,
// terminal, serial devices, scripts), `pc_platform_null` for tests that want
// nothing attached. What every host shares is in pc/host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pc {

class Machine;

class Platform {
public:
    static constexpr uint64_t never = ~0ull;

    virtual ~Platform() = default;

    // The host's monotonic clock, in nanoseconds.
    virtual uint64_t host_ns() = 0;
    // Takes what the host's input sources have (keys, mouse, window events,
    // serial bytes) into the machine, without waiting.
    virtual void poll() = 0;
    // Waits until host time `deadline` (never: no limit) or until one of the
    // host's sources has something, then takes it as poll() does.
    virtual void wait(uint64_t deadline) = 0;

    // The program asks whether a key is waiting (`waiting` false) or waits
    // for one; it took a key; it read the mouse. Scripts go on at these
    // points.
    virtual void key_query(bool waiting = false) { (void)waiting; }
    virtual void key_taken() {}
    virtual void mouse_read() {}

    // The video mode changes: a graphics mode makes the window appear (false
    // when no picture can be shown), text mode makes it go.
    virtual bool video_mode(bool graphics) = 0;
    // Whether frame() is wanted at every vertical retrace.
    virtual bool wants_frames() const { return false; }
    // The start of a vertical retrace: what the monitor shows is now fixed
    // for the frame.
    virtual void frame() {}

    // Called where the program touches the machine: ends the program
    // (through its exit handlers) when the host was asked to end it.
    virtual void end_if_asked() {}

    // The machine is being switched off (at exit): window gone, terminal and
    // devices restored. Safe to call more than once.
    virtual void shutdown() {}
};

// The platform of this program, built for `machine` once its devices exist:
// it connects the serial and parallel ports and sets the pace of the clock.
// Defined by the platform library the program links.
std::unique_ptr<Platform> make_platform(Machine& machine);

// What the platform adds to a program's --help: its settings, its own
// switches and the window's keys; empty when it has none.
std::string platform_help();
// The platform's own switches of the command line (on Linux --config FILE,
// --fullscreen, --print-config), taken out of argv before the program reads
// it (`argc` shrinks) and kept for when the platform is made. A switch that
// answers by itself (--print-config) ends the program.
void platform_switches(int& argc, char** argv);

}  // namespace pc
