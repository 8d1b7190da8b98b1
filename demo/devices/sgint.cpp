// The timer interrupt: vector 8 taken over, the timer run at a fraction of
// the video frame, the glasses' frame routine and the glove sampler called
// from it, and the system's timer handler kept at its 18.2 Hz through
// vector 0x80. stop_timer puts everything back at exit and on the abort,
// floating-point and interrupt signals.
#include "demo/devices/sgint.h"

#include <csignal>
#include <cstdlib>

#include "demo/devices/timer_ports.h"
#include "demo/render/gxsppt.h"
#include "pc/pc.h"

int16_t left_page = 0;
int16_t right_page = 1;
uint32_t int_timer = 0;

namespace {

constexpr int timer_vector = 8;
constexpr int system_timer_vector = 0x80;
constexpr int16_t resync_steps = 5;
constexpr int16_t max_divider = 20;

// Set by the program with interrupts disabled, read by the handler.
SG_ROUTINE sega_fn = nullptr;
SG_ROUTINE glove_fn = nullptr;
uint16_t timer_count = 0;
uint16_t bios_tick_acc = 0;
int16_t resync_countdown = resync_steps;
int16_t frame_divider = 2;
int16_t frame_countdown = 0;
pc::Handler old_timer_vector = nullptr;
bool handler_installed = false;  // vector 8 holds timer_handler, the system's moved to 0x80

// The signals stop_timer answers: abort, floating-point error, interrupt.
constexpr int stop_signals[] = {SIGABRT, SIGFPE, SIGINT};
using SignalHandler = void (*)(int);
SignalHandler previous_handlers[std::size(stop_signals)] = {SIG_DFL, SIG_DFL, SIG_DFL};
bool signals_taken = false;
bool exit_registered = false;

void program_timer(uint16_t count)
{
    pc::out8(timer_control, rate_generator_lsb_msb);
    pc::out8(timer_data, static_cast<uint8_t>(count));
    pc::out8(timer_data, static_cast<uint8_t>(count >> 8));
}

uint16_t latch_count_after_retrace()
{
    pc::cli();
    vsync();
    pc::out8(timer_control, latch_channel0);
    pc::sti();
    const uint8_t lo = pc::in8(timer_data);
    const uint8_t hi = pc::in8(timer_data);
    return static_cast<uint16_t>(lo | hi << 8);
}

void timer_handler()
{
    const uint16_t before = bios_tick_acc;
    if (SG_ROUTINE frame = sega_fn) {
        if (--frame_countdown <= 0) {
            frame_countdown = frame_divider;
            ++int_timer;
            if (--resync_countdown < 0) {
                // Restart the count at the beginning of a retrace, so that the
                // next interrupt comes timer_count counts after it.
                resync_countdown = resync_steps;
                program_timer(0xFFFF);
                vsync();
                program_timer(timer_count);
            }
            frame();
        }
    }
    if (SG_ROUTINE glove = glove_fn) glove();
    // A count of 0 is a whole 65536.
    const uint32_t sum = before + (timer_count ? timer_count : 65536u);
    bios_tick_acc = static_cast<uint16_t>(sum);
    if (sum > 0xFFFF) pc::call_vector(system_timer_vector);
    pc::out8(0x20, 0x20);
}

// Puts the timer back, then lets the signal take its earlier course.
void stop_timer_on_signal(int sig)
{
    stop_timer();
    std::raise(sig);
}

void take_signals()
{
    for (size_t i = 0; i < std::size(stop_signals); ++i) {
        const SignalHandler old = std::signal(stop_signals[i], stop_timer_on_signal);
        if (old != SIG_ERR && old != stop_timer_on_signal) previous_handlers[i] = old;
    }
    signals_taken = true;
}

void give_back_signals()
{
    if (!signals_taken) return;
    signals_taken = false;
    for (size_t i = 0; i < std::size(stop_signals); ++i) std::signal(stop_signals[i], previous_handlers[i]);
}

}  // namespace

uint16_t find_sega_speed()
{
    vsync();
    program_timer(0);
    const uint16_t c1 = latch_count_after_retrace();
    vsync();
    const uint16_t c2 = latch_count_after_retrace();
    return static_cast<uint16_t>((static_cast<uint16_t>(c1 - c2) >> 1) - 100);
}

uint16_t divide_frame(uint16_t period, uint16_t rate)
{
    // A rate of 0 would divide without end: the limit.
    int32_t divider = rate ? period / rate : max_divider;
    if (divider < 1) divider = 1;
    if (divider > max_divider) divider = max_divider;
    frame_divider = static_cast<int16_t>(divider);
    return static_cast<uint16_t>(period / divider);
}

void init_SG_interrupt(SG_ROUTINE sega, SG_ROUTINE glove, uint16_t rate)
{
    pc::cli();
    glove_fn = glove;
    sega_fn = sega;
    pc::sti();
    uint16_t count = rate;
    if (sega) {
        count = find_sega_speed();
        if (glove) {
            pc::cli();
            count = divide_frame(count, rate);
            pc::sti();
        }
    }
    start_timer(count);
}

void start_timer(uint16_t count)
{
    if (!exit_registered) exit_registered = std::atexit(stop_timer) == 0;
    take_signals();
    pc::cli();
    timer_count = count;
    bios_tick_acc = 0;
    resync_countdown = resync_steps;
    int_timer = 0;
    // With vector 0x80 taken the vectors are left alone: the handler already
    // at vector 8 runs at the new rate.
    if (!pc::get_vector(system_timer_vector)) {
        old_timer_vector = pc::get_vector(timer_vector);
        pc::set_vector(system_timer_vector, old_timer_vector);
        pc::set_vector(timer_vector, timer_handler);
        handler_installed = true;
    }
    program_timer(timer_count);
    pc::sti();
}

void stop_timer()
{
    pc::cli();
    // Only vectors this module moved are put back.
    if (handler_installed) {
        pc::set_vector(timer_vector, old_timer_vector);
        pc::set_vector(system_timer_vector, nullptr);
        handler_installed = false;
    }
    program_timer(0);
    pc::sti();
    give_back_signals();
}

uint16_t sg_timer_count() { return timer_count; }
int16_t sg_frame_divider() { return frame_divider; }
