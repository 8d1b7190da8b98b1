#include "pc/machine.h"

#include <algorithm>
#include <cstdlib>

#include "pc/clock.h"

namespace pc {

namespace {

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

// The host's time spent showing frames, or waking late, is not the PC's: a
// present or a wake as long as the retrace pulse would otherwise let the
// clock catch up past the pulse, and a program waiting for it would miss
// every one. The clock stands still meanwhile and makes the time up while
// the program waits, up to this much; beyond it the clock catches up at once.
constexpr uint64_t max_behind_ns = 50'000'000;

}  // namespace

void Bus::boot()
{
    // Never destroyed: exit handlers of the program may still use it while
    // the process ends; shutdown() releases the host's side.
    Machine* m = new Machine();
    the_bus_ = m;
    m->platform_ = make_platform(*m);
    m->host_base_ = m->platform_->host_ns();
    m->pit_.start();
    std::atexit(shutdown_at_exit);
}

void Bus::sync_real() { static_cast<Machine*>(this)->sync_real_clock(); }

Machine::Machine() { plug_devices(); }

void Machine::plug_devices()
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
    vectors_.fill(nullptr);
    vectors_[8] = &Bios::timer_handler;
}

void Machine::reset()
{
    cleared_ = in_handler_ = false;
    plug_devices();
    pic_.reset();
    pit_.reset();
    for (Uart& u : com_) u.reset();
    keyboard_.clear();
    mouse_.power_on();
    bios_.reset();
    bios_set_mode(0x03);
    last_status_.fill(-1);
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

void Machine::fall_behind(uint64_t ns)
{
    if (clock_.pace() != Timeline::Pace::real) return;
    const uint64_t kept = std::min(ns, max_behind_ns - behind_ns_);
    host_base_ += kept;
    behind_ns_ += kept;
}

void Machine::catch_up_before(uint64_t next)
{
    if (behind_ns_ == 0) return;
    // Only up to `next`: nothing due on the way is passed over.
    const uint64_t host = platform_->host_ns();
    const uint64_t due = next == Timeline::never ? host + behind_ns_ : host_time_of(next);
    if (due <= host) return;
    const uint64_t made_up = std::min(behind_ns_, due - host);
    host_base_ -= made_up;
    behind_ns_ -= made_up;
}

void Machine::sync_real_clock()
{
    const uint64_t t = host_now_emulated();
    // A late look at the host's clock (a busy host) runs each event due on
    // the way at its own time, and the interrupts it asks for there: a
    // handler taken at the end would find the later events due at its first
    // port access and pass them over it.
    if (!clock_.running())
        while (clock_.next_due() <= t) {
            clock_.advance_to(clock_.next_due());
            deliver_interrupts();
        }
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
        if (next == Timeline::never) host_wait(Platform::never);
        else clock_.charge(next - clock_.now());
    } else {
        catch_up_before(next);
        if (within_lead()) {
            platform_->poll();
            clock_.charge(next - clock_.now());
        } else {
            // Asleep until the host's clock has caught up: then the program
            // runs ahead again, through the next few milliseconds at once.
            host_wait(next == Timeline::never ? Platform::never : host_time_of(next));
            // Woken later than asked (a busy host): the clock stops at what
            // was waited for, as a retrace pulse must not pass unseen, and
            // makes the time up at later waits.
            if (next != Timeline::never) {
                const uint64_t host_now = host_now_emulated();
                if (host_now > next) fall_behind(host_now - next);
            }
            sync_real();
            // Woken by the deadline rather than by input: the time has come.
            if (clock_.now() < next && within_lead()) clock_.charge(next - clock_.now());
        }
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
    // such reads for short delays. The time is charged to the clock (by the
    // port access itself where no interrupt can be taken), which waits for
    // the host's only when it has run too far ahead.
    if (interrupts_enabled()) clock_.charge(Timeline::port_cost_ns);
    const uint64_t due = host_time_of(clock_.now());
    if (due > platform_->host_ns() + real_lead_ns) host_wait(due);
}

void Machine::host_wait(uint64_t deadline) { platform_->wait(deadline); }

void Machine::host_key_query(bool waiting) { platform_->key_query(waiting); }

void Machine::start_retraces()
{
    if (platform_->wants_frames() && !clock_.queued(retrace_))
        clock_.schedule(retrace_, (Vga::frame_at(clock_.now()) + 1) * Vga::frame_ns);
}

void Machine::retrace_start(void* self, uint64_t at)
{
    Machine& m = *static_cast<Machine*>(self);
    const uint64_t shown_from = m.platform_->host_ns();
    m.platform_->frame();
    m.fall_behind(m.platform_->host_ns() - shown_from);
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

void Machine::delay_ns(uint64_t ns)
{
    service();
    const uint64_t end = clock_.now() + ns;
    while (clock_.now() < end && !down_) idle_until(end);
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


void delay_ms(unsigned ms) { Machine::get().delay_ms(ms); }

}  // namespace pc

namespace pc {

Uart& com_port(int index) { return Machine::get().com(index); }

}  // namespace pc
