/* The Power Glove on three pins of port D: the box's side of the glove's
 * clocked serial lines (latch, clock, data). */
#ifndef BOX_GLOVE_H
#define BOX_GLOVE_H

#include <stdint.h>

/* Arduino pins D2, D3 and D4. */
#define GLOVE_LATCH_BIT 2 /* PD2, output */
#define GLOVE_CLOCK_BIT 3 /* PD3, output */
#define GLOVE_DATA_BIT 4  /* PD4, input with pull-up: an unplugged glove reads 0xFF */

#define GLOVE_HEADER 0xA0

/* Sets the pins up; the lines rest with the clock high and the latch low. */
void glove_pins_init(void);
/* Wakes the glove and sends it the high-resolution mode command (about 15 ms). */
void glove_send_mode(void);
/* One latch pulse and eight clocked bits, most significant first. */
uint8_t glove_get_byte(void);
/* Waits the gap the glove needs between two bytes. */
void glove_byte_gap(void);

#endif
