// The timer interrupt and the shutter glasses: the timer is reprogrammed to
// fire once or several times per video frame, kept in step with the
// vertical retrace; each frame step calls the glasses' switch, each
// interrupt the glove sampler, and the system's own timer handler still runs
// once per 65536 counts, through vector 0x80.
#pragma once

#include <cstdint>

// Display page of the left eye's picture, and of the right eye's (equal to
// left_page for a plain picture). Written by the application between frames
// and read by the timer interrupt, which runs only inside calls into the PC.
extern int16_t left_page;   // 0
extern int16_t right_page;  // 1

// Frame steps since the interrupt was started.
extern uint32_t int_timer;

using SG_ROUTINE = void (*)();

// Starts the timer interrupt with a frame routine and a per-interrupt
// routine (either may be null) at about `rate` timer counts per interrupt.
void init_SG_interrupt(SG_ROUTINE sega_fn, SG_ROUTINE glove_fn, uint16_t rate);
// The video frame period in timer counts, less 100.
uint16_t find_sega_speed();
// The count per interrupt for a frame period with both routines: sets the
// frame divider to period / rate, limited to 1..20, and returns period / divider.
uint16_t divide_frame(uint16_t period, uint16_t rate);
// Installs the timer handler (unless vector 0x80 is taken) and runs the
// timer at `count`; stop_timer is registered for exit and the abort,
// floating-point and interrupt signals.
void start_timer(uint16_t count);
// Puts back the system's timer vector and rate and the signals' handling.
void stop_timer();

// Module state, for inspection.
uint16_t sg_timer_count();
int16_t sg_frame_divider();
