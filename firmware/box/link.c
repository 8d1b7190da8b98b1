#include "link.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <util/atomic.h>

/* The protocol:
 * - ESC LF (0x1B 0x0A) from any mode: command mode, a half-received line and
 *   requests not yet answered are dropped; a packet already on the wire ends.
 * - Command mode: lines of bytes ended by LF. "D0" LF enters data mode 0.
 *   Every other line (an unknown command, another mode digit, a line of more
 *   than 16 bytes, garbage) is ignored without an answer; the box stays in
 *   command mode.
 * - Data mode 0: each "A" asks for one 7-byte packet 0xA0 x y z rot fingers
 *   keys, sent back to back; every other byte is ignored. Requests that come
 *   faster than packets can go out wait, up to 255 of them. */

#define MAX_LINE 16
#define MAX_PENDING 255
#define PACKET_SIZE 7
#define MODE_COMMAND 0xFF

static uint8_t sample[SAMPLE_SIZE];          /* written with interrupts off */
static uint8_t packet[PACKET_SIZE];
static uint8_t packet_next = PACKET_SIZE;     /* PACKET_SIZE: nothing on the wire */
static uint8_t pending;
static uint8_t mode = MODE_COMMAND;
static uint8_t after_escape;
static uint8_t line[MAX_LINE];
static uint8_t line_length;
static uint8_t overlong;

void link_init(void)
{
    const uint16_t ubrr = (uint16_t)((F_CPU + 8 * BOX_BAUD) / (16 * BOX_BAUD) - 1);
    UBRR0H = (uint8_t)(ubrr >> 8);
    UBRR0L = (uint8_t)ubrr;
    UCSR0A = 0;
    UCSR0C = (1 << UCSZ01) | (1 << UCSZ00);            /* 8 data bits, no parity, 1 stop bit */
    UCSR0B = (1 << RXCIE0) | (1 << RXEN0) | (1 << TXEN0);
}

void link_set_sample(const uint8_t s[SAMPLE_SIZE])
{
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        for (uint8_t i = 0; i < SAMPLE_SIZE; ++i) sample[i] = s[i];
    }
}

/* With interrupts off: when the wire is free and a request waits, the
 * newest sample goes out. */
static void start_packet(void)
{
    if (packet_next < PACKET_SIZE || !pending) return;
    --pending;
    packet[0] = BOX_PACKET_HEADER;
    for (uint8_t i = 0; i < SAMPLE_SIZE; ++i) packet[1 + i] = sample[i];
    packet_next = 0;
    UCSR0B |= 1 << UDRIE0;
}

static void command_line(void)
{
    if (!overlong && line_length == 2 && line[0] == 'D' && line[1] == '0') mode = 0;
    line_length = 0;
    overlong = 0;
}

ISR(USART_RX_vect)
{
    const uint8_t c = UDR0;
    if (c == 0x0A && after_escape) {
        mode = MODE_COMMAND;
        after_escape = 0;
        line_length = 0;
        overlong = 0;
        pending = 0;
        return;
    }
    after_escape = c == 0x1B;
    if (mode == 0) {
        if (c == 'A') {
            if (pending < MAX_PENDING) ++pending;
            start_packet();
        }
        return;
    }
    if (c == 0x0A) {
        command_line();
        return;
    }
    if (line_length < MAX_LINE) line[line_length++] = c;
    else overlong = 1;
}

ISR(USART_UDRE_vect)
{
    if (packet_next < PACKET_SIZE) UDR0 = packet[packet_next++];
    if (packet_next == PACKET_SIZE) {
        if (pending) start_packet();
        else UCSR0B &= (uint8_t)~(1 << UDRIE0);
    }
}
