// The one machine: its clock and event queue, the port bus, the interrupt
// flag and vectors, interrupt delivery, the devices and the BIOS. Everything
// runs on the program's thread: events and interrupt handlers run at the
// points where the program touches the machine, never beside it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pc/gameport.h"
#include "pc/io_device.h"
#include "pc/keyboard.h"
#include "pc/lpt.h"
#include "pc/mouse.h"
#include "pc/pc.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/platform.h"
#include "pc/timeline.h"
#include "pc/uart.h"
#include "pc/vga.h"

namespace pc {

class Machine {
public:
    // The machine, switched on at the first use.
    static Machine& get()
    {
        if (!the_machine_) boot();
        return *the_machine_;
    }

    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Timeline& clock() { return clock_; }
    Pic& pic() { return pic_; }
    Vga& vga() { return vga_; }
    Pit& pit() { return pit_; }
    Uart& com(int index) { return com_[index & 1]; }
    GamePort& game_port() { return game_port_; }
    ParallelPort& lpt1() { return lpt1_; }
    Keyboard& keyboard() { return keyboard_; }
    Mouse& mouse() { return mouse_; }
    Platform& platform() { return *platform_; }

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
    void out8(uint16_t port, uint8_t value)
    {
        port &= 0x3FF;
        touch(port);
        // The Sequencer's data port (the map mask before every partial byte
        // a filler stores) is always the VGA's: no look into the table.
        if (port == 0x3C5) {
            vga_.sequencer_data(value);
            return;
        }
        IoDevice* d = ports_[port];
        // The VGA takes most of the port traffic (a map mask per span): called
        // directly rather than through the device table's virtual call.
        if (d == &vga_) {
            vga_.Vga::out(port, value);
            return;
        }
        if (d) {
            d->out(port, value);
            after_device_access();
        }
    }

    void cli();
    void sti();
    bool interrupts_enabled() const { return !in_handler_ && !cleared_; }
    bool in_handler() const { return in_handler_; }

    Handler get_vector(int n) const { return vectors_[n & 0xFF]; }
    void set_vector(int n, Handler handler) { vectors_[n & 0xFF] = handler; }
    void call_vector(int n);

    void int86(int n, Regs& regs);
    int bioskey(int cmd);
    uint32_t ticks() const { return ticks_; }
    void advance_tick() { ++ticks_; }
    void delay_ms(unsigned ms) { delay_ns(static_cast<uint64_t>(ms) * 1'000'000); }
    // Lets `ns` of emulated time pass, with everything due on the way.
    void delay_ns(uint64_t ns);

    // The BIOS video mode number last set (int 10h AH=0Fh).
    int video_mode() const { return video_mode_; }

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

    // Stops the serial lines and releases the platform (at process exit).
    void shutdown();

private:
    Machine();
    static void boot();
    static Machine* the_machine_;

    // A port access: time passes (the bus cycle in virtual time, the host's
    // clock in real time) and whatever is due runs first. The VGA's drawing
    // ports do not look at the host clock in real time: the fillers write
    // them for every span, and nothing on them depends on time.
    void touch(uint16_t port)
    {
        if (clock_.pace() == Timeline::Pace::virtual_time) clock_.charge(Timeline::port_cost_ns);
        else if (port >= 0x3C0 && port <= 0x3CF) return;
        else sync_real();
        if (clock_.next_due() <= clock_.now() || (pic_.deliverable() && interrupts_enabled())) run_pending();
    }
    void after_device_access()
    {
        // A write may unmask or acknowledge an interrupt; a read may make a
        // device ask for one.
        if (pic_.deliverable() && interrupts_enabled()) deliver_interrupts();
    }
    void sync_real();
    void run_pending();
    void run_events_until(uint64_t t);
    void deliver_interrupts();
    void bus_wait();
    // A status register read: the same value as at the last read is a poll.
    uint8_t status_read(uint16_t port, uint8_t value, uint64_t changes_at)
    {
        if (value == last_status_[port]) poll_idle(changes_at);
        last_status_[port] = value;
        return value;
    }
    static void retrace_start(void* self, uint64_t at);

    void video_service(Regs& regs);
    void keyboard_service(Regs& regs);
    // The BIOS's "is a key waiting": lets the host and script run first.
    bool key_waiting(uint16_t* code);
    void mouse_service(Regs& regs);
    void set_video_mode(int mode);

    Timeline clock_;
    Pic pic_;
    Pit pit_{pic_, clock_};
    Vga vga_{clock_};
    std::array<Uart, 2> com_{Uart{pic_, clock_, 0x3F8, 4}, Uart{pic_, clock_, 0x2F8, 3}};
    GamePort game_port_{clock_};
    ParallelPort lpt1_;
    Keyboard keyboard_;
    Mouse mouse_;
    std::unique_ptr<Platform> platform_;
    Event retrace_{&Machine::retrace_start, this};

    std::array<IoDevice*, 0x400> ports_{};
    std::array<Handler, 256> vectors_{};

    bool cleared_ = false;     // the program cleared the interrupt flag
    bool in_handler_ = false;  // an interrupt handler runs
    uint64_t host_base_ = 0;
    uint64_t last_poll_ = 0;
    std::array<int16_t, 0x400> last_status_ = [] {
        std::array<int16_t, 0x400> a{};
        a.fill(-1);  // nothing read yet
        return a;
    }();

    uint32_t ticks_ = 0;
    int video_mode_ = 3;
    bool down_ = false;
    int mouse_cursor_hidden_ = 1;
};

}  // namespace pc

namespace pc {

// The programs' port writes and video memory accesses, inline: the fillers
// make one or more for every span.
inline void out8(uint16_t port, uint8_t value) { Machine::get().out8(port, value); }
inline void out16(uint16_t port, uint16_t value)
{
    Machine& m = Machine::get();
    m.out8(port, static_cast<uint8_t>(value));
    m.out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}
inline uint8_t vram_read(uint16_t offset) { return Machine::get().vga().read(offset); }
inline void vram_write(uint16_t offset, uint8_t value) { Machine::get().vga().write(offset, value); }
inline void vram_fill(uint16_t offset, uint8_t value, uint32_t count) { Machine::get().vga().fill(offset, value, count); }
inline void vram_fill_rows(uint16_t offset, uint8_t value, uint32_t count, uint32_t rows, uint16_t stride)
{
    Machine::get().vga().fill_rows(offset, value, count, rows, stride);
}
inline void vram_copy(uint16_t dst, uint16_t src, uint32_t count) { Machine::get().vga().copy(dst, src, count); }

}  // namespace pc
