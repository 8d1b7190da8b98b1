#include "pc/machine.h"

#include <algorithm>
#include <cstdlib>

#include "pc/clock.h"
#include "pc/font8x8.h"

namespace pc {

Machine* Machine::the_machine_ = nullptr;

namespace {

// The BIOS's timer handler at vector 8: counts ticks, acknowledges the PIC.
void bios_timer_handler()
{
    Machine& m = Machine::get();
    m.advance_tick();
    m.out8(0x20, 0x20);
}

void shutdown_at_exit() { Machine::get().shutdown(); }

// Two polls closer together than this, with nothing else in between, are a
// polling loop.
constexpr uint64_t poll_window_ns = 1'000'000;

// In the real pace emulated time may run this far ahead of the host's clock,
// so that a program waiting in short steps (1 ms delays, bytes on a serial
// line) wakes the host a few hundred times a second rather than at every
// step. It never falls behind: a late wake catches up at once. Host input
// ends every wait at once, so a key is never later for it.
constexpr uint64_t real_lead_ns = 4'000'000;

}  // namespace

void Machine::boot()
{
    // Never destroyed: exit handlers of the program may still use it while
    // the process ends; shutdown() releases the host's side.
    the_machine_ = new Machine();
    Machine& m = *the_machine_;
    m.platform_ = make_platform(m);
    m.host_base_ = m.platform_->host_ns();
    m.pit_.start();
    std::atexit(shutdown_at_exit);
}

Machine::Machine()
{
    // What sits where on the bus.
    struct Slot { uint16_t first, last; IoDevice* device; };
    const Slot bus[] = {
        {0x20, 0x21, &pic_},         {0x40, 0x43, &pit_},          {0x201, 0x201, &game_port_},
        {0x2F8, 0x2FF, &com_[1]},    {0x378, 0x37A, &lpt1_},       {0x3C0, 0x3CF, &vga_},
        {0x3D4, 0x3D5, &vga_},       {0x3DA, 0x3DA, &vga_},        {0x3F8, 0x3FF, &com_[0]},
    };
    for (const Slot& s : bus)
        for (uint32_t p = s.first; p <= s.last; ++p) ports_[p] = s.device;
    vectors_[8] = &bios_timer_handler;
}

void Machine::shutdown()
{
    if (down_) return;
    down_ = true;
    cleared_ = false;
    for (Uart& u : com_) u.stop();
    if (platform_) platform_->shutdown();
}

// ---- time ------------------------------------------------------------------------

void Machine::set_pace(Timeline::Pace pace)
{
    if (pace == clock_.pace()) return;
    if (pace == Timeline::Pace::real && platform_) host_base_ = platform_->host_ns() - clock_.now();
    clock_.set_pace(pace);
}

void Machine::clock_stopped(uint64_t ns)
{
    if (clock_.pace() == Timeline::Pace::real) host_base_ += ns;
}

void Machine::sync_real()
{
    const uint64_t t = host_now_emulated();
    if (t > clock_.now()) clock_.charge(t - clock_.now());
}

void Machine::service()
{
    platform_->end_if_asked();
    if (clock_.pace() == Timeline::Pace::virtual_time) {
        if (clock_.next_due() <= clock_.now() || pic_.deliverable()) run_pending();
        return;
    }
    sync_real();
    run_pending();
}

void Machine::run_pending()
{
    // Each event at its own time, and the interrupts it asks for before the
    // next one, as the program would have taken them.
    const uint64_t now = clock_.now();
    while (clock_.next_due() <= now) {
        clock_.advance_to(clock_.next_due());
        deliver_interrupts();
    }
    deliver_interrupts();
}

void Machine::idle_until(uint64_t deadline)
{
    service();
    if (down_) return;
    const uint64_t next = std::min(deadline, clock_.next_due());
    if (next <= clock_.now()) return;
    // In the real pace, whether `next` is close enough that the clock may
    // run ahead to it.
    const auto within_lead = [&] {
        return next != Timeline::never && host_time_of(next) <= platform_->host_ns() + real_lead_ns;
    };
    if (clock_.pace() == Timeline::Pace::virtual_time) {
        platform_->poll();
        if (next == Timeline::never) platform_->wait(Platform::never);
        else clock_.charge(next - clock_.now());
    } else if (within_lead()) {
        platform_->poll();
        clock_.charge(next - clock_.now());
    } else {
        // Asleep until the host's clock has caught up: then the program runs
        // ahead again, through the next few milliseconds at once.
        platform_->wait(next == Timeline::never ? Platform::never : host_time_of(next));
        sync_real();
        // Woken by the deadline rather than by input: the time has come.
        if (clock_.now() < next && within_lead()) clock_.charge(next - clock_.now());
    }
    run_pending();
    // The first poll after a wait is not a polling loop of its own.
    last_poll_ = clock_.now() - poll_window_ns;
}

void Machine::poll_idle(uint64_t changes_at)
{
    const uint64_t now = clock_.now();
    if (now - last_poll_ < poll_window_ns) idle_until(changes_at);
    else last_poll_ = now;
}

void Machine::bus_wait()
{
    // An ISA bus read of the timer takes about a microsecond; programs count
    // such reads for short delays. The time is charged to the clock, which
    // waits for the host's only when it has run too far ahead.
    clock_.charge(Timeline::port_cost_ns);
    const uint64_t due = host_time_of(clock_.now());
    if (due > platform_->host_ns() + real_lead_ns) platform_->wait(due);
}

void Machine::retrace_start(void* self, uint64_t at)
{
    Machine& m = *static_cast<Machine*>(self);
    m.platform_->frame();
    if (!m.platform_->wants_frames()) return;
    // In the real pace the clock catches up with the host's after a late
    // wake; a slow frame must not make it show every retrace it passes.
    const uint64_t now = m.clock_.pace() == Timeline::Pace::real ? m.host_now_emulated() : at;
    m.clock_.schedule(m.retrace_, Vga::retrace_after(at, now));
}

// ---- interrupts -------------------------------------------------------------

void Machine::cli()
{
    if (in_handler_ || cleared_) return;
    service();
    cleared_ = true;
}

void Machine::sti()
{
    if (in_handler_ || !cleared_) return;
    cleared_ = false;
    service();
}

void Machine::call_vector(int n)
{
    Handler h = vectors_[n & 0xFF];
    if (h) h();
}

void Machine::deliver_interrupts()
{
    while (!cleared_ && !in_handler_ && !down_) {
        const int irq = pic_.take_deliverable();
        if (irq < 0) return;
        in_handler_ = true;
        Handler h = vectors_[8 + irq];
        if (h) h();
        else pic_.out(0x20, 0x20);  // nobody home: acknowledge so that the line is not stuck
        in_handler_ = false;
    }
}

void Machine::delay_ns(uint64_t ns)
{
    service();
    const uint64_t end = clock_.now() + ns;
    while (clock_.now() < end && !down_) idle_until(end);
}

// ---- BIOS -----------------------------------------------------------------------

void Machine::int86(int n, Regs& regs)
{
    service();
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
        if (!platform_->video_mode(true)) return;  // nothing can show it: the mode set fails
        if (!vga_.set_mode(number, keep)) return;
    } else {
        vga_.set_mode(0x03, keep);
        platform_->video_mode(false);
    }
    video_mode_ = number;
    // The window, when there is one, hears of every retrace.
    if (platform_->wants_frames() && !clock_.queued(retrace_))
        clock_.schedule(retrace_, (Vga::frame_at(clock_.now()) + 1) * Vga::frame_ns);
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
    service();
    platform_->poll();
    platform_->key_query();
    if (keyboard_.peek(code)) return true;
    poll_idle();
    return keyboard_.peek(code);
}

int Machine::bioskey(int cmd)
{
    service();
    uint16_t code = 0;
    switch (cmd) {
    case 0:
    case 0x10:
        for (;;) {
            service();
            platform_->poll();
            platform_->key_query(true);
            if (keyboard_.pop(&code)) {
                platform_->key_taken();
                return code;
            }
            idle_until(Timeline::never);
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
        platform_->poll();
        mouse_.read(&x, &y, &b);
        const int width = video_mode_ == 0x13 ? 320 : 640;
        const int rows = video_mode_ == 0x10 ? 350 : 200;
        // The pointer never leaves the driver's range, wherever it was put.
        regs.bx = static_cast<uint16_t>(b);
        regs.cx = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{x} * 640 / width, 0, 639));
        regs.dx = static_cast<uint16_t>(std::clamp(y, 0, rows - 1));
        platform_->mouse_read();
        poll_idle();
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
uint64_t now_ns() { return Machine::get().clock().now(); }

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

uint32_t bios_ticks()
{
    Machine& m = Machine::get();
    // A program that waits for the tick to change polls it.
    m.service();
    m.poll_idle();
    return m.ticks();
}
void delay_ms(unsigned ms) { Machine::get().delay_ms(ms); }

}  // namespace pc

namespace pc {

Uart& com_port(int index) { return Machine::get().com(index); }

}  // namespace pc
