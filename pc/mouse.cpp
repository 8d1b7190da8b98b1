#include "pc/mouse.h"

namespace pc {

void Mouse::set_present(bool present)
{
    std::lock_guard lock(mutex_);
    present_ = present;
}

bool Mouse::present() const
{
    std::lock_guard lock(mutex_);
    return present_;
}

void Mouse::set_state(int x, int y, int buttons)
{
    std::lock_guard lock(mutex_);
    motion_x_ += x - x_;
    motion_y_ += y - y_;
    x_ = x;
    y_ = y;
    buttons_ = buttons;
}

void Mouse::set_position(int x, int y)
{
    std::lock_guard lock(mutex_);
    x_ = x;
    y_ = y;
}

void Mouse::set_buttons(int buttons)
{
    std::lock_guard lock(mutex_);
    buttons_ = buttons;
}

void Mouse::add_motion(int dx, int dy)
{
    std::lock_guard lock(mutex_);
    motion_x_ += dx;
    motion_y_ += dy;
}

void Mouse::get_state(int* x, int* y, int* buttons) const
{
    std::lock_guard lock(mutex_);
    *x = x_;
    *y = y_;
    *buttons = buttons_;
}

void Mouse::take_motion(int* dx, int* dy)
{
    std::lock_guard lock(mutex_);
    *dx = motion_x_;
    *dy = motion_y_;
    motion_x_ = motion_y_ = 0;
}

void Mouse::reset()
{
    std::lock_guard lock(mutex_);
    motion_x_ = motion_y_ = 0;
    buttons_ = 0;
}

}  // namespace pc
