#include "glove.h"

#include <avr/io.h>
#include <util/delay.h>

/* Line states, as the parallel-port reader names them: bit 0 the clock,
 * bit 1 the latch. */
enum { LINES_NONE = 0, LINES_CLOCK = 1, LINES_LATCH = 2, LINES_CLOCK_LATCH = 3 };

#define BIT_US 6
#define BYTE_US 120

static const uint8_t mode_cmd[7] = {0x05, 0xC1, 0x08, 0x00, 0x02, 0xFF, 0x01};

void glove_pins_init(void)
{
    PORTD = (uint8_t)((PORTD & ~(1 << GLOVE_LATCH_BIT)) | (1 << GLOVE_CLOCK_BIT) | (1 << GLOVE_DATA_BIT));
    DDRD = (uint8_t)((DDRD | (1 << GLOVE_LATCH_BIT) | (1 << GLOVE_CLOCK_BIT)) & ~(1 << GLOVE_DATA_BIT));
}

/* Puts both output lines at once, then holds them for one bit time. The
 * delays are minimums: an interrupt in between only makes a level longer,
 * which the glove does not mind. */
static void set_lines(uint8_t v)
{
    uint8_t d = (uint8_t)(PORTD & ~((1 << GLOVE_LATCH_BIT) | (1 << GLOVE_CLOCK_BIT)));
    if (v & LINES_CLOCK) d |= 1 << GLOVE_CLOCK_BIT;
    if (v & LINES_LATCH) d |= 1 << GLOVE_LATCH_BIT;
    PORTD = d;
    _delay_us(BIT_US);
}

void glove_byte_gap(void) { _delay_us(BYTE_US); }

uint8_t glove_get_byte(void)
{
    uint8_t v = 0;
    set_lines(LINES_CLOCK);
    set_lines(LINES_CLOCK_LATCH);
    set_lines(LINES_CLOCK);
    for (uint8_t i = 0; i < 8; ++i) {
        v = (uint8_t)(v << 1);
        if (PIND & (1 << GLOVE_DATA_BIT)) v |= 1;
        if (i < 7) {
            set_lines(LINES_NONE);
            set_lines(LINES_CLOCK);
        }
    }
    return v;
}

/* The latch line carries each bit while the clock pulses low. */
static void send_byte(uint8_t b)
{
    for (uint8_t i = 0; i < 8; ++i) {
        if (b & 0x80) {
            set_lines(LINES_CLOCK_LATCH);
            set_lines(LINES_LATCH);
            set_lines(LINES_CLOCK_LATCH);
        } else {
            set_lines(LINES_CLOCK);
            set_lines(LINES_NONE);
            set_lines(LINES_CLOCK);
        }
        b = (uint8_t)(b << 1);
    }
}

void glove_send_mode(void)
{
    static const uint8_t wake[9] = {LINES_NONE, LINES_CLOCK, LINES_NONE, LINES_CLOCK, LINES_NONE,
                                    LINES_CLOCK, LINES_NONE, LINES_CLOCK, LINES_CLOCK};
    set_lines(LINES_CLOCK);
    set_lines(LINES_CLOCK_LATCH);
    _delay_us(BIT_US);
    set_lines(LINES_CLOCK);
    _delay_us(BIT_US);
    for (uint8_t i = 0; i < sizeof wake; ++i) set_lines(wake[i]);
    _delay_us(7212);
    set_lines(LINES_CLOCK_LATCH);
    _delay_us(2260);
    for (uint8_t i = 0; i < sizeof mode_cmd; ++i) {
        send_byte(mode_cmd[i]);
        _delay_us(BYTE_US);
    }
    _delay_us(892);
    set_lines(LINES_CLOCK);
}
