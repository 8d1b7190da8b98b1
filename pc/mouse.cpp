/*
 * Holds the pointer, the buttons and the motion counters between the setters that feed them and
 * the reads that hand them out. Motion and button presses pile up until take_motion() and read()
 * return and clear them, while get_state() looks without consuming a press.
 */
#include "pc/mouse.h"

#include <algorithm>
#include <cstdint>

namespace pc {

namespace {

// Motion counters saturate instead of overflowing, however far a pointer
// is put.
int add_saturated(int counter, int64_t delta)
{
    constexpr int64_t limit = 1 << 30;
    return static_cast<int>(std::clamp<int64_t>(counter + delta, -limit, limit));
}

}  // namespace

void Mouse::set_present(bool present)
{
    present_ = present;
}

bool Mouse::present() const
{
    return present_;
}

void Mouse::set_state(int x, int y, int buttons)
{
    motion_x_ = add_saturated(motion_x_, int64_t{x} - x_);
    motion_y_ = add_saturated(motion_y_, int64_t{y} - y_);
    x_ = x;
    y_ = y;
    placed_ = true;
    press(buttons);
}

void Mouse::press(int buttons)
{
    // Only buttons that were up count as new: with 1 held and 3 arriving, 2 is added. This must
    // run before buttons_ is overwritten.
    pressed_ |= buttons & ~buttons_;
    buttons_ = buttons;
}

void Mouse::set_position(int x, int y)
{
    x_ = x;
    y_ = y;
    placed_ = true;
}

void Mouse::set_buttons(int buttons)
{
    press(buttons);
}

void Mouse::add_motion(int dx, int dy)
{
    motion_x_ = add_saturated(motion_x_, dx);
    motion_y_ = add_saturated(motion_y_, dy);
}

void Mouse::get_state(int* x, int* y, int* buttons) const
{
    *x = x_;
    *y = y_;
    *buttons = buttons_;
}

void Mouse::read(int* x, int* y, int* buttons)
{
    *x = x_;
    *y = y_;
    *buttons = buttons_ | pressed_;
    pressed_ = 0;
}

void Mouse::take_motion(int* dx, int* dy)
{
    *dx = motion_x_;
    *dy = motion_y_;
    motion_x_ = motion_y_ = 0;
}

void Mouse::reset(int centre_x, int centre_y)
{
    motion_x_ = motion_y_ = 0;
    buttons_ = pressed_ = 0;
    reset_ = true;
    if (!placed_) {
        x_ = centre_x;
        y_ = centre_y;
    }
}

void Mouse::power_on()
{
    // Cleared first, so that reset() moves the pointer to its default (0, 0) instead of keeping
    // the old position.
    placed_ = false;
    reset();
}

bool Mouse::driver_reset() const
{
    return reset_;
}

}  // namespace pc
