// The glove's lines bit by bit. Delays are counted in reads of the timer
// port, which take a fixed time on the bus whatever the processor's speed;
// the calibration turns the glove's microsecond timings into read counts.
#include "demo/devices/glovedel.h"

#include "demo/devices/timer_ports.h"
#include "pc/pc.h"

uint16_t glove_out_port = 0x378;
uint16_t glove_in_port = 0x379;
uint16_t glove_data_mask = 0x10;
uint16_t glove_none_mask = 0;
uint16_t glove_clock_mask = 1;
uint16_t glove_latch_mask = 2;
uint16_t glove_clock_latch = 3;

uint16_t glove_bit_delay = 4;
uint16_t glove_byte_delay = 96;
uint16_t glove_892_delay = 892;
uint16_t glove_2260_delay = 2260;
uint16_t glove_7212_delay = 7212;
uint16_t glove_10000_delay = 10000;
float glove_io_rate = 0.0f;

namespace {


// Count limits of every delay.
constexpr float min_count = 1.0f;
constexpr float max_count = 60000.0f;

uint16_t read_latched_count()
{
    pc::out8(timer_control, latch_channel0);
    const uint8_t lo = pc::in8(timer_data);
    const uint8_t hi = pc::in8(timer_data);
    return static_cast<uint16_t>(lo | hi << 8);
}

}  // namespace

void glove_delay(uint16_t n)
{
    for (uint16_t i = 0; i < n; ++i) (void)pc::in8(timer_data);
}

uint16_t timed_glove_delay(uint16_t n)
{
    const bool enabled = pc::interrupts_enabled();
    pc::cli();
    const uint16_t before = read_latched_count();
    glove_delay(n);
    const uint16_t after = read_latched_count();
    if (enabled) pc::sti();
    return static_cast<uint16_t>(before - after);
}

void set_glove_bits(uint16_t v)
{
    pc::out8(glove_out_port, static_cast<uint8_t>(v));
    glove_delay(glove_bit_delay);
}

uint16_t get_glove_byte()
{
    // A latch pulse loads the glove's next byte; its top bit is on the line.
    set_glove_bits(glove_clock_mask);
    set_glove_bits(glove_clock_latch);
    set_glove_bits(glove_clock_mask);
    uint16_t b = 0;
    for (int bit = 7; bit >= 0; --bit) {
        if (pc::in8(glove_in_port) & glove_data_mask) b = static_cast<uint16_t>(b | 1u << bit);
        if (bit == 0) break;
        // A clock pulse shifts the next bit onto the line.
        set_glove_bits(glove_none_mask);
        set_glove_bits(glove_clock_mask);
    }
    return b;
}

void send_glove_byte(uint16_t b)
{
    // The latch line carries the bit while the clock line pulses low.
    for (int bit = 7; bit >= 0; --bit) {
        if (b & 1u << bit) {
            set_glove_bits(glove_clock_latch);
            set_glove_bits(glove_latch_mask);
            set_glove_bits(glove_clock_latch);
        } else {
            set_glove_bits(glove_clock_mask);
            set_glove_bits(glove_none_mask);
            set_glove_bits(glove_clock_mask);
        }
    }
}

uint16_t glove_us_to_count(uint16_t us)
{
    const float count = us * glove_io_rate;
    if (count < min_count) return 1;
    if (count > max_count) return 60000;
    return static_cast<uint16_t>(count);
}

void calibrate_glove_delays()
{
    uint16_t t = timed_glove_delay(10000);
    if (t == 0) t = 1;  // a timer that did not move: every delay at its limit
    glove_io_rate = 11900.0f / t;
    glove_bit_delay = glove_us_to_count(6);
    glove_byte_delay = glove_us_to_count(120);
    glove_892_delay = glove_us_to_count(892);
    glove_2260_delay = glove_us_to_count(2260);
    glove_7212_delay = glove_us_to_count(7212);
    glove_10000_delay = glove_us_to_count(10000);
}
