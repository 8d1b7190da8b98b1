#include "demo/devices/joystick.h"

#include "pc/pc.h"

namespace {

// The port as one joystick sees it: its axis bits at 0 and 1, its buttons at
// 4 and 5 (the second joystick's bits shifted down by 2).
uint8_t read_port(const JOYSTICK* joy)
{
    const uint8_t s = pc::in8(joystick_port_adr);
    return joy->port == 0 ? s : static_cast<uint8_t>(s >> 2);
}

// value * scale / range, truncated; an uncalibrated axis (range 0) reads as
// centred rather than dividing by zero.
int16_t scaled(int16_t value, int32_t scale, int16_t range)
{
    if (range == 0) return 0;
    return static_cast<int16_t>(static_cast<int64_t>(value) * scale / range);
}

}  // namespace

int joystick_check(JOYSTICK*)
{
    pc::out8(joystick_port_adr, 0xFF);
    const uint8_t a = pc::in8(joystick_port_adr);
    pc::delay_ms(2);
    const uint8_t b = pc::in8(joystick_port_adr);
    const uint8_t d = a ^ b;
    return ((d & 0x03) ? 1 : 0) | ((d & 0x0C) ? 2 : 0);
}

void joystick_init(JOYSTICK* joy, int port)
{
    joy->cenx = joy->ceny = 0;
    joy->port = static_cast<int16_t>(port);
    joy->scale = 0;
    joystick_read(joy);
    joy->cenx = joy->x;
    joy->ceny = joy->y;
}

int joystick_read(JOYSTICK* joy)
{
    if (joy->port == -1) return 0;
    pc::cli();
    pc::out8(joystick_port_adr, 0xFF);
    uint8_t s = read_port(joy);
    const uint8_t pressed = static_cast<uint8_t>(~s);  // button bits read 0 while pressed
    joy->buttons = static_cast<uint16_t>((pressed >> 4) & (joy->port == 0 ? 0x0F : 0x03));
    // Each axis counts the reads while its timer runs; a timer that never
    // runs out (no stick) stops at the bound.
    int xcount = 0, ycount = 0;
    for (int n = 0; (s & 0x03) && n < joystick_max_count; ++n) {
        if (s & 0x01) xcount = n;
        if (s & 0x02) ycount = n;
        s = read_port(joy);
    }
    pc::sti();
    joy->x = static_cast<int16_t>(xcount - joy->cenx);
    joy->y = static_cast<int16_t>(ycount - joy->ceny);
    if (joy->scale) {
        joy->x = scaled(joy->x, joy->scale, joy->xrange);
        joy->y = scaled(joy->y, joy->scale, joy->yrange);
    }
    return 1;
}

void joystick_setscale(JOYSTICK* joy, int16_t value) { joy->scale = value; }

void joystick_scale(JOYSTICK* joy, int corner)
{
    const int32_t scale = joy->scale;
    joy->scale = 0;
    // Without a port nothing can be pressed: give up instead of waiting.
    // Between reads time passes, so that the host can update the stick.
    for (;;) {
        if (!joystick_read(joy)) {
            joy->scale = scale;
            return;
        }
        if (joy->buttons) break;
        pc::delay_ms(1);
    }
    if (corner == 0) {
        joy->xrange = joy->x;
        joy->yrange = joy->y;
    } else {
        joy->xrange = static_cast<int16_t>(joy->x - joy->xrange);
        joy->yrange = static_cast<int16_t>(joy->y - joy->yrange);
    }
    while (joystick_read(joy) && joy->buttons) pc::delay_ms(1);
    joy->scale = scale;
}

void joystick_quit(JOYSTICK*) {}
