/*
 * Turns a gamepad or a mouse into glove samples: a position, a wrist turn in twelve steps, finger
 * bends and a key code. The pad steers by speed, so its mapping adds up movement over the time
 * each state was held, and its calls must come with times that do not run backwards. The mouse
 * sets the position directly and needs no clock. Both clamp to the same live ranges and combine
 * their finger gestures in the same way.
 */
#include "pc/host/glove_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pc {

namespace {

constexpr const char* axis_names[pad_axes] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr const char* button_names[pad_buttons] = {
    "a",         "b",          "x",           "y",           "back", "guide",  "start",  "leftstick",
    "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"};

// A stick's push past its dead zone, from -1 to 1.
double deflection(int v, int dead_zone)
{
    // Starts from 0 at the edge of the dead zone, so there is no jump. With a zone of 8000, 20000
    // gives 12000 / 24767, about 0.48; -32768 is cut to 32767 and gives -1.
    const int m = std::abs(v);
    if (m <= dead_zone) return 0;
    const double d = static_cast<double>(std::min(m, 32767) - dead_zone) / (32767 - dead_zone);
    return v < 0 ? -d : d;
}

// The tables of these are searched in order and the first held button wins: up and right together
// give 12, the code for up.
struct KeyButton {
    PadButton button;
    int code;
};
// The arrows and the centre key, and with Back held the number keys and
// the keypad's A (10) and B (11).
constexpr KeyButton plain_keys[] = {{PadButton::dpad_up, 12},   {PadButton::dpad_right, 13},
                                    {PadButton::dpad_left, 14}, {PadButton::dpad_down, 15},
                                    {PadButton::start, 0x82}};
constexpr KeyButton back_keys[] = {
    {PadButton::left_shoulder, 0}, {PadButton::dpad_up, 1},     {PadButton::dpad_down, 2},
    {PadButton::dpad_right, 3},    {PadButton::dpad_left, 4},   {PadButton::y, 5},
    {PadButton::a, 6},             {PadButton::left_stick, 7},  {PadButton::right_stick, 8},
    {PadButton::x, 9},             {PadButton::start, 10},      {PadButton::b, 11}};

// The larger bend of each finger of two finger bytes.
int add_bends(int a, int b)
{
    int out = 0;
    // Each finger has two bits, compared on their own. 0x0D and 0x06 give 0x0E, where a plain OR
    // would give 0x0F and bend the first finger too far.
    for (int shift = 0; shift < 8; shift += 2) out |= std::max((a >> shift) & 3, (b >> shift) & 3) << shift;
    return out;
}

int rounded_in(double v, int lo, int hi) { return std::clamp(static_cast<int>(std::lround(v)), lo, hi); }

}  // namespace

std::optional<PadControl> pad_control(const std::string& name)
{
    for (int i = 0; i < pad_axes; ++i)
        if (name == axis_names[i]) return PadControl{true, i};
    for (int i = 0; i < pad_buttons; ++i)
        if (name == button_names[i]) return PadControl{false, i};
    return std::nullopt;
}

// The reverse of pad_control; an index out of range gives "?".
const char* pad_control_name(PadControl c)
{
    if (c.axis) return c.index >= 0 && c.index < pad_axes ? axis_names[c.index] : "?";
    return c.index >= 0 && c.index < pad_buttons ? button_names[c.index] : "?";
}

int pad_keys(const PadState& pad)
{
    if (pad.held(PadButton::back)) {
        for (const KeyButton& k : back_keys)
            if (pad.held(k.button)) return k.code;
        // Back alone is no key, and it hides the plain keys.
        return 0xFF;
    }
    for (const KeyButton& k : plain_keys)
        if (pad.held(k.button)) return k.code;
    return 0xFF;
}

void PadMapping::advance(uint64_t t)
{
    // A repeated or earlier time changes nothing; the unsigned difference would otherwise wrap to
    // a huge step.
    if (t <= t_) return;
    const double s = static_cast<double>(t - t_) * 1e-9;
    t_ = t;
    const double lx = deflection(pad_.axis(PadAxis::left_x), stick_dead_zone);
    const double ly = deflection(pad_.axis(PadAxis::left_y), stick_dead_zone);
    const double rx = deflection(pad_.axis(PadAxis::right_x), stick_dead_zone);
    const double ry = deflection(pad_.axis(PadAxis::right_y), stick_dead_zone);
    const double lt = deflection(pad_.axis(PadAxis::left_trigger), trigger_dead_zone);
    const double rt = deflection(pad_.axis(PadAxis::right_trigger), trigger_dead_zone);
    // Clamped at each step, so pushing on against an edge stores nothing up and the way back
    // starts at once.
    x_ = std::clamp(x_ + lx * xy_per_s * s, double{live_x_min}, double{live_x_max});
    y_ = std::clamp(y_ - ly * xy_per_s * s, double{live_y_min}, double{live_y_max});
    // The right trigger and the right stick pushed up reach into the screen,
    // the left trigger and the stick pulled back bring the hand nearer.
    z_ = std::clamp(z_ + (lt - rt + ry) * z_per_s * s, double{live_z_min}, double{live_z_max});
    // Not clamped, and fractions are kept until sample() rounds them.
    roll_ += rx * steps_per_s * s;
}

void PadMapping::set(const PadState& state, uint64_t t)
{
    // The old state held until `t`, so its movement is counted before the new one replaces it.
    advance(t);
    // Each shoulder press is one step of the wrist (not while Back makes it
    // a number key).
    if (!state.held(PadButton::back)) {
        // Only the change from released to held counts. A shoulder pressed under Back and still
        // held when Back is let go makes no step, since `pad_` already has it.
        if (state.held(PadButton::right_shoulder) && !pad_.held(PadButton::right_shoulder)) roll_ += 1;
        if (state.held(PadButton::left_shoulder) && !pad_.held(PadButton::left_shoulder)) roll_ -= 1;
    }
    pad_ = state;
}

void PadMapping::reset(uint64_t t)
{
    // Brings the clock up to `t`, so that time before the reset can't move the hand afterwards.
    advance(t);
    pad_ = PadState{};
    x_ = y_ = z_ = roll_ = 0;
}

GloveSample PadMapping::sample(uint64_t t)
{
    advance(t);
    GloveSample g;
    g.x = rounded_in(x_, live_x_min, live_x_max);
    g.y = rounded_in(y_, live_y_min, live_y_max);
    g.z = rounded_in(z_, live_z_min, live_z_max);
    const long steps = static_cast<long>(std::floor(roll_ + 0.5));
    // Brings negative turns into 0 to 11 as well: a roll of -1.2 rounds to -1 and gives 11, and
    // 11.6 rounds to 12 and gives 0.
    g.rot = static_cast<int>(((steps % 12) + 12) % 12);
    int fingers = 0;
    // Under Back these buttons are number keys and must not bend fingers.
    if (!pad_.held(PadButton::back)) {
        if (pad_.held(PadButton::a)) fingers = add_bends(fingers, pad_fist);
        if (pad_.held(PadButton::b)) fingers = add_bends(fingers, pad_grab);
        if (pad_.held(PadButton::x)) fingers = add_bends(fingers, pad_point);
        if (pad_.held(PadButton::y)) fingers = add_bends(fingers, pad_thumb);
    }
    g.fingers = fingers;
    g.keys = pad_keys(pad_);
    return g;
}

// Takes fractions of the window; `fy` grows downwards, so 0 is the highest y.
void MouseMapping::move(double fx, double fy)
{
    fx = std::clamp(fx, 0.0, 1.0);
    fy = std::clamp(fy, 0.0, 1.0);
    x_ = rounded_in(live_x_min + fx * (live_x_max - live_x_min), live_x_min, live_x_max);
    y_ = rounded_in(live_y_max - fy * (live_y_max - live_y_min), live_y_min, live_y_max);
}

void MouseMapping::wheel(int notches, bool shift)
{
    // Wraps both ways: from 0, one notch back gives 11. Depth stops at its ends instead.
    if (shift) rot_ = ((rot_ + notches) % 12 + 12) % 12;
    else z_ = std::clamp(z_ - notches * z_per_notch, live_z_min, live_z_max);
}

void MouseMapping::buttons(int held) { buttons_ = held & 3; }

GloveSample MouseMapping::sample() const
{
    GloveSample g;
    g.x = x_;
    g.y = y_;
    g.z = z_;
    g.rot = rot_;
    int fingers = 0;
    // With both buttons held, each finger takes the larger bend of the two gestures.
    if (buttons_ & 1) fingers = add_bends(fingers, pad_fist);
    if (buttons_ & 2) fingers = add_bends(fingers, pad_point);
    g.fingers = fingers;
    g.keys = 0xFF;
    return g;
}


}  // namespace pc
