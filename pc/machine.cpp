#include "pc/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "pc/clock.h"
#include "pc/devices.h"
#include "pc/font8x8.h"
#include "pc/host/host.h"

namespace pc {

namespace {

thread_local bool handler_running = false;

// The BIOS's timer handler at vector 8: counts ticks, acknowledges the PIC.
void bios_timer_handler()
{
    Machine& m = Machine::get();
    m.advance_tick();
    m.out8(0x20, 0x20);
}

void shutdown_at_exit() { Machine::get().shutdown(); }

}  // namespace

Machine& Machine::get()
{
    // Never destroyed: device threads may still look at it while the
    // process ends; shutdown() stops them from an exit handler.
    static Machine* machine = new Machine();
    return *machine;
}

Machine::Machine() : program_thread_(std::this_thread::get_id())
{
    for (auto& v : vectors_) v.store(nullptr);
    vectors_[8].store(&bios_timer_handler);
    attach(0x20, 0x21, &pic_);
    attach(0x40, 0x43, &pit_);
    attach(0x201, 0x201, &game_port_);
    attach(0x378, 0x37A, &lpt1_);
    attach(0x3C0, 0x3CF, &vga_);
    attach(0x3D4, 0x3D5, &vga_);
    attach(0x3DA, 0x3DA, &vga_);
    host_ = std::make_unique<Host>(*this);
    lpt1_.attach(host_->make_lpt_backend());
    install_devices(*this);
    delivery_ = std::thread([this] { deliver_loop(); });
    pit_.start();
    std::atexit(shutdown_at_exit);
}

void Machine::shutdown()
{
    if (down_.exchange(true)) return;
    // An exit inside a cli() section must not leave the delivery thread
    // waiting for the flag.
    if (cleared_ && on_program_thread()) {
        cleared_ = false;
        cpu_.unlock();
    }
    pit_.stop();
    pic_.stop();
    if (delivery_.joinable()) {
        if (std::this_thread::get_id() == delivery_.get_id()) delivery_.detach();
        else delivery_.join();
    }
    host_->shutdown();
}

void Machine::attach(uint16_t first, uint16_t last, IoDevice* device)
{
    for (uint32_t p = first; p <= last && p < ports_.size(); ++p) ports_[p] = device;
}

uint8_t Machine::in8(uint16_t port)
{
    if ((port & 0x3FF) == 0x3DA) retrace_poll();
    IoDevice* d = ports_[port & 0x3FF];
    return d ? d->in(port & 0x3FF) : 0xFF;
}

void Machine::out8(uint16_t port, uint8_t value)
{
    IoDevice* d = ports_[port & 0x3FF];
    // The VGA takes most of the port traffic (a map mask per span): called
    // directly rather than through the device table's virtual call.
    if (d == &vga_) {
        vga_.Vga::out(port & 0x3FF, value);
        return;
    }
    if (d) d->out(port & 0x3FF, value);
}

// ---- interrupts -------------------------------------------------------------

void Machine::cli()
{
    if (handler_running || cleared_) return;
    // An interrupt waiting for the flag goes first, so that a program that
    // clears and sets it in a tight loop cannot starve the handlers.
    while (irq_waiting_.load()) std::this_thread::yield();
    cpu_.lock();
    cleared_ = true;
}

void Machine::sti()
{
    if (handler_running || !cleared_) return;
    cleared_ = false;
    cpu_.unlock();
}

bool Machine::interrupts_enabled() const { return !handler_running && !cleared_; }
bool Machine::in_handler() const { return handler_running; }

Handler Machine::get_vector(int n) const { return vectors_[n & 0xFF].load(); }
void Machine::set_vector(int n, Handler handler) { vectors_[n & 0xFF].store(handler); }

void Machine::call_vector(int n)
{
    Handler h = vectors_[n & 0xFF].load();
    if (h) h();
}

void Machine::deliver_loop()
{
    for (;;) {
        const int irq = pic_.wait_deliverable();
        if (irq < 0) return;
        // Take the interrupt flag: wait while the program has it cleared.
        irq_waiting_ = true;
        cpu_.lock();
        irq_waiting_ = false;
        if (down_) {
            cpu_.unlock();
            return;
        }
        handler_running = true;
        Handler h = vectors_[8 + irq].load();
        if (h) h();
        else out8(0x20, 0x20);  // nobody home: acknowledge so that the line is not stuck
        handler_running = false;
        cpu_.unlock();
    }
}

// ---- time and host ------------------------------------------------------------

void Machine::service()
{
    if (!on_program_thread() || down_) return;
    host_->service();
}

void Machine::idle_poll()
{
    if (!on_program_thread()) return;
    const uint64_t now = now_ns();
    // A poll within a millisecond of the last empty one is a polling loop.
    if (now - last_idle_poll_ < 1'000'000) sleep_ns(1'000'000);
    last_idle_poll_ = now_ns();
}

void Machine::retrace_poll()
{
    // A program waiting for the retrace polls the status register in a tight
    // loop: show the picture meanwhile, and sleep through most of the frame.
    if (!on_program_thread()) return;
    const uint64_t now = now_ns();
    const bool tight = now - last_retrace_poll_ < 50'000;
    last_retrace_poll_ = now;
    if (!tight) return;
    service();
    const uint64_t phase = now % Vga::frame_ns;
    if (phase >= Vga::retrace_ns && Vga::frame_ns - phase > 3'000'000) sleep_ns(Vga::frame_ns - phase - 2'000'000);
    last_retrace_poll_ = now_ns();
}

void Machine::delay_ms(unsigned ms)
{
    const uint64_t end = now_ns() + static_cast<uint64_t>(ms) * 1'000'000;
    for (;;) {
        service();
        const uint64_t now = now_ns();
        if (now >= end) return;
        sleep_ns(std::min<uint64_t>(end - now, 2'000'000));
    }
}

// ---- BIOS -----------------------------------------------------------------------

void Machine::int86(int n, Regs& regs)
{
    switch (n) {
    case 0x10: video_service(regs); break;
    case 0x16: keyboard_service(regs); break;
    case 0x33: mouse_service(regs); break;
    case 0x1A:
        if (regs.ah() == 0) {
            const uint32_t t = ticks();
            regs.cx = static_cast<uint16_t>(t >> 16);
            regs.dx = static_cast<uint16_t>(t);
            regs.ax = 0;
        }
        break;
    default: break;
    }
}

void Machine::set_video_mode(int mode)
{
    const int number = mode & 0x7F;
    const bool keep = (mode & 0x80) != 0;
    const bool graphics = number != 0x03 && number != 0x02 && number != 0x07;
    if (graphics) {
        if (!host_->video_mode(true)) return;  // nothing can show it: the mode set fails
        if (!vga_.set_mode(number, keep)) return;
    } else {
        vga_.set_mode(0x03, keep);
        host_->video_mode(false);
    }
    video_mode_ = number;
}

void Machine::video_service(Regs& regs)
{
    switch (regs.ah()) {
    case 0x00: set_video_mode(regs.al()); break;
    case 0x0F: regs.ax = static_cast<uint16_t>((80 << 8) | video_mode_); regs.bx &= 0x00FF; break;
    case 0x10:
        if (regs.al() == 0x10) {
            vga_.set_dac(regs.bx & 0xFF, static_cast<uint8_t>(regs.dx >> 8),
                         static_cast<uint8_t>(regs.cx >> 8), static_cast<uint8_t>(regs.cx));
        } else if (regs.al() == 0x15) {
            uint8_t r, g, b;
            vga_.get_dac(regs.bx & 0xFF, &r, &g, &b);
            regs.dx = static_cast<uint16_t>((regs.dx & 0x00FF) | (r << 8));
            regs.cx = static_cast<uint16_t>((g << 8) | b);
        }
        break;
    default: break;
    }
}

bool Machine::key_waiting(uint16_t* code)
{
    host_->key_query();
    service();
    if (keyboard_.peek(code)) return true;
    idle_poll();
    return false;
}

int Machine::bioskey(int cmd)
{
    uint16_t code = 0;
    switch (cmd) {
    case 0:
    case 0x10:
        for (;;) {
            host_->key_query();
            service();
            if (keyboard_.pop(&code)) {
                host_->key_taken();
                return code;
            }
            sleep_ns(500'000);
        }
    case 1:
    case 0x11: return key_waiting(&code) ? code : 0;
    case 2:
    case 0x12: return keyboard_.shift_flags();
    default: return 0;
    }
}

void Machine::keyboard_service(Regs& regs)
{
    switch (regs.ah()) {
    case 0x00:
    case 0x10: regs.ax = static_cast<uint16_t>(bioskey(0)); break;
    case 0x01:
    case 0x11: {
        uint16_t code = 0;
        regs.zf = !key_waiting(&code);
        if (!regs.zf) regs.ax = code;
        break;
    }
    case 0x02:
    case 0x12: regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | keyboard_.shift_flags()); break;
    default: break;
    }
}

void Machine::mouse_service(Regs& regs)
{
    // Driver coordinates: x 0..639 in the 320- and 640-pixel modes, y in
    // picture rows.
    switch (regs.ax) {
    case 0x00:
        if (mouse_.present()) {
            mouse_.reset();
            mouse_cursor_hidden_ = 1;
            regs.ax = 0xFFFF;
            regs.bx = 2;
        } else {
            regs.ax = 0;
        }
        break;
    case 0x01: if (mouse_cursor_hidden_ > 0) --mouse_cursor_hidden_; break;
    case 0x02: ++mouse_cursor_hidden_; break;
    case 0x03: {
        int x, y, b;
        service();
        mouse_.get_state(&x, &y, &b);
        const int width = video_mode_ == 0x13 ? 320 : 640;
        const int rows = video_mode_ == 0x10 ? 350 : 200;
        // The pointer never leaves the driver's range, wherever it was put.
        regs.bx = static_cast<uint16_t>(b);
        regs.cx = static_cast<uint16_t>(std::clamp(x * 640 / width, 0, 639));
        regs.dx = static_cast<uint16_t>(std::clamp(y, 0, rows - 1));
        host_->mouse_read();
        break;
    }
    case 0x0B: {
        int dx, dy;
        mouse_.take_motion(&dx, &dy);
        regs.cx = static_cast<uint16_t>(static_cast<int16_t>(dx));
        regs.dx = static_cast<uint16_t>(static_cast<int16_t>(dy));
        break;
    }
    default: break;
    }
}

// ---- the programs' entry points ------------------------------------------------

uint8_t in8(uint16_t port) { return Machine::get().in8(port); }
void out8(uint16_t port, uint8_t value) { Machine::get().out8(port, value); }
void out16(uint16_t port, uint16_t value)
{
    Machine& m = Machine::get();
    m.out8(port, static_cast<uint8_t>(value));
    m.out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t vram_read(uint16_t offset) { return Machine::get().vga().read(offset); }
void vram_write(uint16_t offset, uint8_t value) { Machine::get().vga().write(offset, value); }
void vram_fill(uint16_t offset, uint8_t value, uint32_t count) { Machine::get().vga().fill(offset, value, count); }
void vram_copy(uint16_t dst, uint16_t src, uint32_t count) { Machine::get().vga().copy(dst, src, count); }

void cli() { Machine::get().cli(); }
void sti() { Machine::get().sti(); }
bool interrupts_enabled() { return Machine::get().interrupts_enabled(); }
Handler get_vector(int n) { return Machine::get().get_vector(n); }
void set_vector(int n, Handler handler) { Machine::get().set_vector(n, handler); }
void call_vector(int n) { Machine::get().call_vector(n); }

void int86(int n, Regs& regs) { Machine::get().int86(n, regs); }
int bioskey(int cmd) { return Machine::get().bioskey(cmd); }

void bios_set_mode(int mode)
{
    Regs r;
    r.ax = static_cast<uint16_t>(mode & 0xFF);
    int86(0x10, r);
}

void bios_set_dac(int index, int r, int g, int b)
{
    Regs regs;
    regs.ax = 0x1010;
    regs.bx = static_cast<uint16_t>(index & 0xFF);
    regs.dx = static_cast<uint16_t>((r & 0x3F) << 8);
    regs.cx = static_cast<uint16_t>(((g & 0x3F) << 8) | (b & 0x3F));
    int86(0x10, regs);
}

void bios_get_dac(int index, int* r, int* g, int* b)
{
    Regs regs;
    regs.ax = 0x1015;
    regs.bx = static_cast<uint16_t>(index & 0xFF);
    int86(0x10, regs);
    *r = regs.dx >> 8;
    *g = regs.cx >> 8;
    *b = regs.cx & 0xFF;
}

const uint8_t* bios_font8x8(uint8_t ch) { return &font8x8[static_cast<size_t>(ch) * 8]; }

uint32_t bios_ticks() { return Machine::get().ticks(); }
void delay_ms(unsigned ms) { Machine::get().delay_ms(ms); }

}  // namespace pc
