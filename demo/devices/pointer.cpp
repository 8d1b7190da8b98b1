/*
 * Turns relative mouse motion into a position in three axes. pointer_init clears the record, then
 * each pointer_read multiplies the motion counts by the record's multipliers and adds them on. The
 * right button picks whether vertical motion goes to z or y. pointer_scale and pointer_move change
 * the multipliers and the position between reads.
 */
#include "demo/devices/pointer.h"

#include "pc/pc.h"

namespace {

constexpr int mouse_interrupt = 0x33;

// a + b * m with the wrap-around of 32-bit registers.
int32_t add_scaled(int32_t a, int32_t b, int32_t m)
{
    // The sum is formed unsigned because signed overflow would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) +
                                static_cast<uint32_t>(static_cast<int64_t>(b) * m));
}

}  // namespace

int pointer_init(int type, POINTER* p)
{
    p->type = static_cast<uint16_t>(type);
    p->buttons = p->state = 0;
    p->x = p->y = p->z = 0;
    for (int32_t& s : p->spare) s = 0;
    p->xmult = p->zmult = p->ymult = 1;
    for (int16_t& v : p->values) v = 0;
    pc::Regs r;
    r.ax = 0x00;
    pc::int86(mouse_interrupt, r);
    return static_cast<int16_t>(r.ax);
}

int pointer_read(POINTER* p)
{
    const uint16_t old = p->buttons;
    pc::Regs r;
    r.ax = 0x03;
    pc::int86(mouse_interrupt, r);
    p->buttons = r.bx;
    r = {};
    r.ax = 0x0B;
    pc::int86(mouse_interrupt, r);
    const int16_t h = static_cast<int16_t>(r.cx);
    const int16_t v = static_cast<int16_t>(r.dx);
    p->x = add_scaled(p->x, h, p->xmult);
    // Moving the mouse away from the user (v < 0) raises y, or z with the
    // right button held.
    if (p->buttons & 0x02) p->z = add_scaled(p->z, -v, p->zmult);
    else p->y = add_scaled(p->y, -v, p->ymult);
    // Masked only after the right button has chosen the axis. The stored value then holds just the
    // left button, so the comparison with old ignores the right one.
    p->buttons &= 0x01;
    return h | v | (p->buttons ^ old);
}

void pointer_scale(POINTER* p, int32_t xmult, int32_t zmult, int32_t ymult)
{
    p->xmult = xmult;
    p->zmult = zmult;
    p->ymult = ymult;
}

void pointer_move(POINTER* p, int32_t x, int32_t y, int32_t z)
{
    p->x = x;
    p->y = y;
    p->z = z;
}

void pointer_quit(POINTER*) {}
