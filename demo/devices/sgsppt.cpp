// Sampling the parallel-port glove from the timer interrupt, and the
// shutter-glasses switch. The interrupt path owns glove_int_data; the
// application touches it only with interrupts disabled.
#include "demo/devices/sgsppt.h"

#include "demo/devices/glovedel.h"
#include "demo/devices/sgint.h"
#include "demo/devices/timer_ports.h"
#include "demo/render/fx3dkit.h"
#include "pc/pc.h"

// Starting at 10 rather than 0 keeps the first poll of all from passing for the first one after a
// sample.
int16_t glove_rx_try = 10;
int16_t glove_rx_flags = 0;
GLOVE_DATA glove_int_data = {};
int16_t glove_int_deglitch = 0;
uint16_t glove_bad_polls = 0;
int16_t glove_skip_ticks = 0;
GLOVE_FILTER glove_int_filter;

const uint8_t glove_mode_cmd[7] = {0x05, 0xC1, 0x08, 0x00, 0x02, 0xFF, 0x01};

int16_t phase = 1;
uint16_t rs232_port_adr = 0x3FC;

namespace {

constexpr uint8_t packet_header = 0xA0;
constexpr uint16_t max_bad_polls = 100;
constexpr int16_t mode_skip_ticks = 10;
constexpr int8_t received_all = 0x3F;


// Runs fn with interrupts disabled, leaving the flag as it found it.
template <typename Fn>
void with_interrupts_off(Fn fn)
{
    // The flag has to be read before cli(); read afterwards it would show interrupts off, and they
    // would stay off for good.
    const bool enabled = pc::interrupts_enabled();
    pc::cli();
    fn();
    if (enabled) pc::sti();
}

}  // namespace

void send_glove_mode()
{
    // Wake-up.
    set_glove_bits(glove_clock_mask);
    set_glove_bits(glove_clock_latch);
    glove_delay(glove_bit_delay);
    set_glove_bits(glove_clock_mask);
    glove_delay(glove_bit_delay);
    for (uint16_t v : {0, 1, 0, 1, 0, 1, 0, 1, 1}) set_glove_bits(v);
    glove_delay(glove_7212_delay);
    set_glove_bits(glove_clock_latch);
    glove_delay(glove_2260_delay);
    // The mode command.
    for (uint8_t b : glove_mode_cmd) {
        send_glove_byte(b);
        glove_delay(glove_byte_delay);
    }
    glove_delay(glove_892_delay);
    set_glove_bits(glove_clock_mask);
    // Set here because the handler also sends this command: its next 10 calls return before
    // polling, and the bad-poll count stands still meanwhile.
    glove_skip_ticks = mode_skip_ticks;
}

void glove_init(int deglitch)
{
    // The standard rate, so that the calibration measures a known counter.
    pc::out8(timer_control, square_wave_lsb_msb);
    // Low byte, then high byte, as the control word announces; the 8253 takes a count of 0 as
    // 65536.
    pc::out8(timer_data, 0);
    pc::out8(timer_data, 0);
    glove_int_deglitch = static_cast<int16_t>(deglitch);
    // Must come before send_glove_mode, which already relies on the delays.
    calibrate_glove_delays();
    send_glove_mode();
    with_interrupts_off([] { glove_int_data.nmissed = 0; });
}

void getglove(GLOVE_DATA* g)
{
    int8_t* const fields[] = {&g->x, &g->y, &g->z, &g->rot, &g->fingers, &g->keys, &g->gstat1, &g->gstat2};
    for (int8_t* f : fields) {
        *f = static_cast<int8_t>(get_glove_byte());
        glove_delay(glove_byte_delay);
    }
    // Marks the sample as fresh: glove_ready answers 1 until the handler's next poll raises this
    // to 1.
    glove_rx_try = 0;
    g->rxflags = received_all;
}

void glove_int_handler()
{
    if (glove_skip_ticks > 0) {
        --glove_skip_ticks;
        return;
    }
    ++glove_rx_try;
    const uint16_t b = get_glove_byte();
    if (b != packet_header) {
        // True only for the first poll after a complete sample, so later bad polls leave the
        // recorded byte alone.
        if (glove_rx_try == 1) {
            glove_int_data.rxflags = static_cast<int8_t>(b);
            glove_rx_flags = static_cast<int8_t>(b);
        }
        // With the limit at 100, the 101st poll in a row without a header resends the mode
        // command, and the count starts over.
        if (++glove_bad_polls > max_bad_polls) {
            glove_bad_polls = 0;
            send_glove_mode();
        }
        return;
    }
    glove_delay(glove_byte_delay);
    glove_bad_polls = 0;
    getglove(&glove_int_data);
    if (glove_int_deglitch) deglitch_in(&glove_int_filter, &glove_int_data);
    dehyst_in(&glove_int_filter, &glove_int_data);
    ++glove_int_data.nmissed;
}

int16_t glove_read(GLOVE_DATA* g)
{
    uint16_t count = 0;
    with_interrupts_off([&] {
        *g = glove_int_data;
        count = glove_int_data.nmissed;
        // Cleared in the same interrupt-free stretch as the copy; a sample arriving between the
        // two would otherwise vanish from the count.
        glove_int_data.nmissed = 0;
    });
    return static_cast<int16_t>(count);
}

int16_t glove_ready()
{
    uint16_t count = 0;
    int16_t tries = 0;
    with_interrupts_off([&] {
        count = glove_int_data.nmissed;
        tries = glove_rx_try;
    });
    if (count == 0) return 0;
    // After a sample tries is 0, giving 1; one further poll makes it 1, giving 2.
    return tries <= 0 ? 1 : 2;
}

void switch_sega()
{
    // The page and the shutters change together, shortly before a retrace.
    if (phase == 3) {
        phase = 1;
        set_vidpage(right_page, 0);
    } else {
        phase = 3;
        set_vidpage(left_page, 0);
    }
    pc::out8(rs232_port_adr, static_cast<uint8_t>(phase));
}

// Leaves phase as it was, so a later switch_sega carries on the alternation.
void sega_off() { pc::out8(rs232_port_adr, 0); }
