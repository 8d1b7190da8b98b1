/*
 * Models the joystick port by time stamps: a write records the moment, and a read compares the
 * time since then with the axis times computed by set_stick.
 */
#include "pc/gameport.h"

#include <algorithm>


namespace pc {

uint8_t GamePort::in(uint16_t)
{
    const uint64_t since = clock_.now() - fired_;
    uint8_t v = 0xF0;
    for (int a = 0; a < 4; ++a) {
        const bool attached = attached_[a / 2];
        if (!attached || since < axis_ns_[a]) v = static_cast<uint8_t>(v | (1u << a));
    }
    // Buttons read 0 while pressed: button 0 of stick 1 clears bit 6.
    for (int s = 0; s < 2; ++s)
        for (int b = 0; b < 2; ++b)
            if (attached_[s] && (buttons_[s] & (1 << b))) v = static_cast<uint8_t>(v & ~(0x10u << (s * 2 + b)));
    return v;
}

void GamePort::out(uint16_t, uint8_t)
{
    fired_ = clock_.now();
}

void GamePort::set_stick(int n, bool attached, double x, double y, int buttons)
{
    if (n < 0 || n > 1) return;
    attached_[n] = attached;
    auto time_of = [](double v) {
        v = std::clamp(v, -1.0, 1.0);
        // Maps -1 to 1 linearly onto the two limits; a centred axis runs 574,000 ns.
        return static_cast<uint64_t>(static_cast<double>(min_ns) + (v + 1) / 2 * static_cast<double>(max_ns - min_ns));
    };
    axis_ns_[n * 2] = time_of(x);
    axis_ns_[n * 2 + 1] = time_of(y);
    buttons_[n] = buttons;
}

}  // namespace pc
