/* The glove interface box on an ATmega328P at 16 MHz (Arduino Uno or Nano):
 * reads the Power Glove on D2 (latch), D3 (clock) and D4 (data) once a
 * millisecond and answers the box protocol on the UART with the newest
 * sample.
 *
 * A glove that is unplugged or stops answering never stops the box: after
 * 100 polls in a row without a packet (about 0.1 s) the packets go on with
 * the last position, rotation and fingers the glove gave (all 0 before the
 * first), and keys 0xFF, no key held; the glove is then sent its wake-up
 * and mode command again, every 0.1 s, until it answers. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <util/atomic.h>

#include "glove.h"
#include "link.h"

#define POLLS_BEFORE_WAKE 100
#define TICKS_AFTER_MODE 10
#define NO_KEY 0xFF

static volatile uint8_t ticks;

/* Timer 0 in CTC mode, 16 MHz / 64 / 250: one tick a millisecond. */
ISR(TIMER0_COMPA_vect) { ++ticks; }

static void timer_init(void)
{
    TCCR0A = 1 << WGM01;
    TCCR0B = (1 << CS01) | (1 << CS00);
    OCR0A = 249;
    TIMSK0 = 1 << OCIE0A;
}

static void wait_tick(void)
{
    static uint8_t seen;
    set_sleep_mode(SLEEP_MODE_IDLE);
    for (;;) {
        cli();
        if (ticks != seen) break;
        sleep_enable();
        sei();
        sleep_cpu();
        sleep_disable();
    }
    seen = ticks;
    sei();
}

int main(void)
{
    uint8_t sample[SAMPLE_SIZE] = {0, 0, 0, 0, 0, NO_KEY};
    uint8_t bad_polls = 0;
    uint8_t skip = 0;

    glove_pins_init();
    link_init();
    link_set_sample(sample);
    timer_init();
    sei();
    glove_send_mode();
    skip = TICKS_AFTER_MODE;

    for (;;) {
        wait_tick();
        if (skip) {
            --skip;
            continue;
        }
        if (glove_get_byte() != GLOVE_HEADER) {
            if (++bad_polls > POLLS_BEFORE_WAKE) {
                bad_polls = 0;
                sample[SAMPLE_KEYS] = NO_KEY;
                link_set_sample(sample);
                glove_send_mode();
                skip = TICKS_AFTER_MODE;
            }
            continue;
        }
        /* x y z rot fingers keys, then two status bytes the box does not pass on. */
        glove_byte_gap();
        for (uint8_t i = 0; i < SAMPLE_SIZE; ++i) {
            sample[i] = glove_get_byte();
            glove_byte_gap();
        }
        for (uint8_t i = 0; i < 2; ++i) {
            (void)glove_get_byte();
            glove_byte_gap();
        }
        bad_polls = 0;
        link_set_sample(sample);
    }
}
