// The Power Glove's clocked lines on the first printer port, bit by bit:
// busy-wait delays counted in timer-port reads, their calibration against
// the timer, and reading one byte from the glove or sending it one.
#pragma once

#include <cstdint>

// Port and line assignment.
extern uint16_t glove_out_port;     // 0x378: bit 0 the clock line, bit 1 the latch line
extern uint16_t glove_in_port;      // 0x379: the glove's data line
extern uint16_t glove_data_mask;    // 0x10: status bit carrying the data (set reads as 1)
extern uint16_t glove_none_mask;    // 0: clock low, latch low
extern uint16_t glove_clock_mask;   // 1: clock high, latch low
extern uint16_t glove_latch_mask;   // 2: clock low, latch high
extern uint16_t glove_clock_latch;  // 3: clock high, latch high

// Delays in reads of port 0x40, recomputed by calibrate_glove_delays from
// the microseconds the glove needs.
extern uint16_t glove_bit_delay;    // 6 us
extern uint16_t glove_byte_delay;   // 120 us
extern uint16_t glove_892_delay;
extern uint16_t glove_2260_delay;
extern uint16_t glove_7212_delay;
extern uint16_t glove_10000_delay;
// Delay count per microsecond, as measured.
extern float glove_io_rate;

// Busy-waits by reading port 0x40 n times.
void glove_delay(uint16_t n);
// How far timer channel 0 ran down during glove_delay(n), measured with
// interrupts disabled.
uint16_t timed_glove_delay(uint16_t n);
// Puts v on the glove's lines and waits glove_bit_delay.
void set_glove_bits(uint16_t v);
// Latches the glove's next byte and shifts it in, most significant bit first.
uint16_t get_glove_byte();
// Sends a byte on the latch line, clocked by pulses of the clock line low.
void send_glove_byte(uint16_t b);
// The count of glove_io_rate for the microseconds, limited to 1..60000.
uint16_t glove_us_to_count(uint16_t us);
// Measures glove_io_rate against the timer and recomputes every delay.
void calibrate_glove_delays();
