// The Power Glove read from the timer interrupt, and the shutter-glasses
// switch. The interrupt path polls the glove for a packet header on every
// tick and, when one is there, reads the sample into a private record and
// filters it; the application takes the newest sample with glove_read.
#pragma once

#include <cstdint>

#include "glovelink/deglitch.h"
#include "glovelink/pg_io.h"

// ---- Glove receive state ----------------------------------------------------
extern int16_t glove_rx_try;        // polls since the last complete sample
extern int16_t glove_rx_flags;      // first non-header byte seen after a sample
extern GLOVE_DATA glove_int_data;   // the newest sample; nmissed counts new samples
extern int16_t glove_int_deglitch;  // run deglitch on each sample
extern uint16_t glove_bad_polls;    // polls in a row without a header
extern int16_t glove_skip_ticks;    // ticks still skipped after a mode command
// The interrupt path's own filter history, apart from the serial stream's.
extern GLOVE_FILTER glove_int_filter;

// The 7-byte command that puts the glove into its sampling mode.
extern const uint8_t glove_mode_cmd[7];

// Wakes the glove and sends it the mode command; the next 10 ticks are skipped.
void send_glove_mode();
// Resets the timer to its standard rate, calibrates the delays and wakes the
// glove; before the timer interrupt is started with glove_int_handler.
void glove_init(int deglitch);
// The per-tick sampling routine, called by the timer interrupt only.
void glove_int_handler();
// Reads the eight data bytes of a packet whose header has just been seen.
void getglove(GLOVE_DATA* g);
// Copies the newest sample out and returns how many came since the last call
// (0: none new; above 1: some were missed).
int16_t glove_read(GLOVE_DATA* g);
// 0: no sample since the last glove_read; 1: one came and no poll since; 2:
// one came and the glove has been polled since.
int16_t glove_ready();

// ---- Shutter glasses --------------------------------------------------------
// Glasses state written to the modem-control register: 3 while the left page
// is shown, 1 while the right page is.
extern int16_t phase;
// Modem-control register of the serial port the glasses hang on: 0x3FC for
// the first port, 0x2FC for the second.
extern uint16_t rs232_port_adr;

// Shows the other eye's page and switches the glasses with it.
void switch_sega();
// Switches the glasses off.
void sega_off();
