// The PC game port read directly: axis timing, buttons, centre and range
// calibration for one of the two joysticks.
#pragma once

#include <cstdint>

struct JOYSTICK {
    int16_t x, y;            // last reading from the centre, scaled when scale is set
    uint16_t buttons;        // pressed buttons, one bit each
    int16_t cenx, ceny;      // raw axis counts at the centre
    int16_t xrange, yrange;  // span of the axes from the calibration
    int32_t scale;           // output scale; 0 unscaled
    int16_t port;            // -1 none, 0 the first joystick, other the second
};

// The game port and the most counts an axis is timed for: an axis with no
// stick never times out, so the count stops here instead.
constexpr uint16_t joystick_port_adr = 0x201;
constexpr int joystick_max_count = 0x7FFF;

// Which joysticks answer: bit 0 the first, bit 1 the second.
int joystick_check(JOYSTICK* joy);
// Takes the centre from one reading; the stick must be centred.
void joystick_init(JOYSTICK* joy, int port);
// Reads axes and buttons; 1, or 0 at once without a port (-1).
int joystick_read(JOYSTICK* joy);
void joystick_setscale(JOYSTICK* joy, int16_t value);
// One calibration point: waits for a button press, takes the first corner
// (corner 0) or the span to it (other), waits for the release.
void joystick_scale(JOYSTICK* joy, int corner);
void joystick_quit(JOYSTICK* joy);
