// The one machine: the bus (pc/bus.h) with the rest of its devices, the
// BIOS, the platform below it, and the waits. Everything runs on the
// program's thread: events and interrupt handlers run at the points where
// the program touches the machine, never beside it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pc/bios.h"
#include "pc/bus.h"
#include "pc/gameport.h"
#include "pc/keyboard.h"
#include "pc/lpt.h"
#include "pc/mouse.h"
#include "pc/pit.h"
#include "pc/platform.h"
#include "pc/uart.h"

namespace pc {

class Machine : public Bus {
public:
    // The machine, switched on at the first use.
    static Machine& get() { return static_cast<Machine&>(Bus::get()); }

    Pit& pit() { return pit_; }
    Uart& com(int index) { return com_[index & 1]; }
    GamePort& game_port() { return game_port_; }
    ParallelPort& lpt1() { return lpt1_; }
    Keyboard& keyboard() { return keyboard_; }
    Mouse& mouse() { return mouse_; }
    Platform& platform() { return *platform_; }
    Bios& bios() { return bios_; }

    uint8_t in8(uint16_t port)
    {
        port &= 0x3FF;
        touch(port);
        IoDevice* d = ports_[port];
        if (d == &vga_) {
            if (port == 0x3DA) return status_read(port, vga_.in(port), vga_.status_changes_at(port, clock_.now()));
            return vga_.Vga::in(port);
        }
        if (!d) return 0xFF;
        if (d == &pit_ && clock_.pace() == Timeline::Pace::real) bus_wait();
        const uint8_t v = d->in(port);
        after_device_access();
        const uint64_t changes_at = d->status_changes_at(port, clock_.now());
        return changes_at == IoDevice::not_a_status ? v : status_read(port, v, changes_at);
    }

    void cli();
    void sti();
    void call_vector(int n);

    void delay_ms(unsigned ms) { delay_ns(static_cast<uint64_t>(ms) * 1'000'000); }
    // Lets `ns` of emulated time pass, with everything due on the way.
    void delay_ns(uint64_t ns);

    // Runs what is due: events up to the present, then interrupts the
    // program can take now. Every entry point calls it.
    void service();
    // Lets emulated time pass until `deadline` (emulated), an event or host
    // input, whichever comes first: the program is waiting.
    void idle_until(uint64_t deadline);
    // A poll that found nothing (an empty keyboard, the mouse, the retrace
    // bit). A poll soon after another one is a polling loop: the machine
    // then goes straight to the next event or host input, or to `changes_at`
    // when the polled thing changes by itself then.
    void poll_idle(uint64_t changes_at = Timeline::never);
    // After a mode set: the window, when there is one, hears of every retrace.
    void start_retraces();
    // The platform's wait and key question, asked from these two alone and
    // never folded into a caller: the browser build suspends the program
    // inside them, and finds every function on the way to them from their
    // callers.
    [[gnu::noinline]] void host_wait(uint64_t deadline);
    [[gnu::noinline]] void host_key_query(bool waiting = false);

    // Host time of emulated time zero in the real pace: what the platform
    // adds to emulated time to wait for it.
    uint64_t host_time_of(uint64_t emulated) const { return emulated + host_base_; }
    // The host's clock now, in emulated time (the time the clock catches up to).
    uint64_t host_now_emulated() const
    {
        const uint64_t host = platform_->host_ns();
        return host > host_base_ ? host - host_base_ : 0;
    }
    // Switches the pace of the clock, keeping emulated time where it is.
    void set_pace(Timeline::Pace pace);
    // The host held the machine still (paused) for `ns` of host time: in the
    // real pace emulated time does not count them.
    void clock_stopped(uint64_t ns);

    // The machine as it was switched on, for a test: vectors, interrupt flag
    // and controller, timer, serial ports, keyboard, mouse driver and BIOS,
    // text mode. The clock, the platform and what hangs on the lines stay.
    void reset();

    // Stops the serial lines and releases the platform (at process exit).
    void shutdown();

private:
    friend class Bus;
    Machine();
    void plug_devices();
    void sync_real_clock();
    // The host spent `ns` showing a frame, or woke `ns` late: in the real
    // pace the clock does not count them until catch_up_before() makes them
    // up.
    void fall_behind(uint64_t ns);
    // Makes up time the clock is behind while the program waits for `next`.
    void catch_up_before(uint64_t next);
    void bus_wait();
    // A status register read: the same value as at the last read is a poll.
    uint8_t status_read(uint16_t port, uint8_t value, uint64_t changes_at)
    {
        if (value == last_status_[port]) poll_idle(changes_at);
        last_status_[port] = value;
        return value;
    }
    static void retrace_start(void* self, uint64_t at);

    Pit pit_{pic_, clock_};
    std::array<Uart, 2> com_{Uart{pic_, clock_, 0x3F8, 4}, Uart{pic_, clock_, 0x2F8, 3}};
    GamePort game_port_{clock_};
    ParallelPort lpt1_;
    Keyboard keyboard_;
    Mouse mouse_;
    Bios bios_{*this};
    std::unique_ptr<Platform> platform_;
    Event retrace_{&Machine::retrace_start, this};

    uint64_t host_base_ = 0;
    uint64_t behind_ns_ = 0;  // host time of shown frames not yet made up (real pace)
    uint64_t last_poll_ = 0;
    std::array<int16_t, 0x400> last_status_ = [] {
        std::array<int16_t, 0x400> a{};
        a.fill(-1);  // nothing read yet
        return a;
    }();
};

}  // namespace pc
