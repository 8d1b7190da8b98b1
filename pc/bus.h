// The part of the machine that the programs' port writes and video memory
// accesses reach inline: the port table, the interrupt flag and vectors,
// the clock, and the two devices on that path (the VGA and the interrupt
// controller). The rest of the machine (the other devices, the BIOS, the
// platform, waits) is behind it, in pc/machine.h, which programs do not see.
#pragma once

#include <array>
#include <cstdint>

#include "pc/io_device.h"
#include "pc/pc.h"
#include "pc/pic.h"
#include "pc/timeline.h"
#include "pc/vga.h"

namespace pc {

class Bus {
public:
    // The one bus, the machine switched on at the first use.
    static Bus& get()
    {
        if (!the_bus_) boot();
        return *the_bus_;
    }

    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    Timeline& clock() { return clock_; }
    Pic& pic() { return pic_; }
    Vga& vga() { return vga_; }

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

    // See pc::vram_latch_rows: in the real pace the VGA's ports never run
    // anything; in the virtual pace each write moves the clock a bus cycle.
    bool latch_rows(LatchRows* rows, uint32_t mask_writes)
    {
        uint32_t* const words = vga_.latch_store_words();
        if (!words) return false;
        if (clock_.pace() == Timeline::Pace::virtual_time &&
            (clock_.now() + uint64_t{Timeline::port_cost_ns} * mask_writes >= clock_.next_due() ||
             (pic_.deliverable() && interrupts_enabled())))
            return false;
        rows->words_ = words;
        rows->latch_ = vga_.latch_word();
        return true;
    }
    void latch_rows_done(uint32_t writes, uint8_t last, bool stored)
    {
        if (stored) vga_.mark_changed();
        if (writes == 0) return;
        if (clock_.pace() == Timeline::Pace::virtual_time) clock_.charge(uint64_t{Timeline::port_cost_ns} * writes);
        vga_.sequencer_data(last);
    }

    bool interrupts_enabled() const { return !in_handler_ && !cleared_; }
    bool in_handler() const { return in_handler_; }
    Handler get_vector(int n) const { return vectors_[n & 0xFF]; }
    void set_vector(int n, Handler handler) { vectors_[n & 0xFF] = handler; }

protected:
    Bus() = default;
    ~Bus() = default;
    // Makes the machine (pc/machine.cpp).
    static void boot();
    static Bus* the_bus_;

    // A port access: time passes (the bus cycle in virtual time, the host's
    // clock in real time) and whatever is due runs first. The VGA's drawing
    // ports do not look at the host clock in real time: the fillers write
    // them for every span, and nothing on them depends on time. Where the
    // program cannot take an interrupt (in a handler, the flag cleared) a
    // port access is a bus cycle in real time too: a host that stalls it
    // there must not pass the bytes it holds off over their handler; the
    // clock catches up when interrupts can be taken again.
    void touch(uint16_t port)
    {
        if (clock_.pace() == Timeline::Pace::virtual_time) clock_.charge(Timeline::port_cost_ns);
        else if (port >= 0x3C0 && port <= 0x3CF) return;
        else if (!interrupts_enabled()) clock_.charge(Timeline::port_cost_ns);
        else sync_real();
        if (clock_.next_due() <= clock_.now() || (pic_.deliverable() && interrupts_enabled())) run_pending();
    }
    void after_device_access()
    {
        // A write may unmask or acknowledge an interrupt; a read may make a
        // device ask for one.
        if (pic_.deliverable() && interrupts_enabled()) deliver_interrupts();
    }
    // The clock caught up with the host's (the machine knows the host).
    void sync_real();
    // Each event due at its own time, and the interrupts it asks for before
    // the next one, as the program would have taken them.
    void run_pending();
    void deliver_interrupts();

    Timeline clock_;
    Pic pic_;
    Vga vga_{clock_};
    std::array<IoDevice*, 0x400> ports_{};
    std::array<Handler, 256> vectors_{};
    bool cleared_ = false;     // the program cleared the interrupt flag
    bool in_handler_ = false;  // an interrupt handler runs
    bool down_ = false;        // shut down: no more interrupts
};

// The programs' port writes and video memory accesses, inline: the fillers
// make one or more for every span.
inline void out8(uint16_t port, uint8_t value) { Bus::get().out8(port, value); }
inline void out16(uint16_t port, uint16_t value)
{
    Bus& b = Bus::get();
    b.out8(port, static_cast<uint8_t>(value));
    b.out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}
inline uint8_t vram_read(uint16_t offset) { return Bus::get().vga().read(offset); }
inline void vram_write(uint16_t offset, uint8_t value) { Bus::get().vga().write(offset, value); }
inline void vram_fill(uint16_t offset, uint8_t value, uint32_t count) { Bus::get().vga().fill(offset, value, count); }
inline void vram_fill_rows(uint16_t offset, uint8_t value, uint32_t count, uint32_t rows, uint16_t stride)
{
    Bus::get().vga().fill_rows(offset, value, count, rows, stride);
}
inline void vram_copy(uint16_t dst, uint16_t src, uint32_t count) { Bus::get().vga().copy(dst, src, count); }
inline bool vram_latch_rows(LatchRows* rows, uint32_t mask_writes) { return Bus::get().latch_rows(rows, mask_writes); }
inline void vram_latch_rows_done(uint32_t writes, uint8_t last, bool stored)
{
    Bus::get().latch_rows_done(writes, last, stored);
}

}  // namespace pc
