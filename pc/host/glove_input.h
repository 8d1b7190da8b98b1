// Live glove sources: a host gamepad (SDL's game controller API, hot-plugged)
// or the window's mouse moves the simulated glove, whose samples the
// simulated box and the parallel-port glove then send on the PC's timeline.
// This header knows nothing of SDL: the mappings from a pad's or a mouse's
// state to glove samples are plain arithmetic, and the SDL side is in
// glove_input_sdl.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/host/glove_sim.h"
#include "pc/timeline.h"

namespace pc {

// Where the live sources keep the glove: the ranges of the box's glove
// (`hand` triples z and stops at 127, so z stays below 43).
constexpr int live_x_min = -60, live_x_max = 60;
constexpr int live_y_min = -45, live_y_max = 45;
constexpr int live_z_min = -30, live_z_max = 42;

// A pad's controls in the order of SDL's standard controller.
enum class PadAxis { left_x, left_y, right_x, right_y, left_trigger, right_trigger };
enum class PadButton {
    a, b, x, y, back, guide, start, left_stick, right_stick, left_shoulder, right_shoulder,
    dpad_up, dpad_down, dpad_left, dpad_right
};
constexpr int pad_axes = 6, pad_buttons = 15;

// The control of a name as in SDL's mapping strings ("leftx", "a", "dpup"...);
// nothing for an unknown name.
struct PadControl {
    bool axis = false;
    int index = 0;
};
std::optional<PadControl> pad_control(const std::string& name);
const char* pad_control_name(PadControl control);

// What a pad shows at one moment: sticks from -32768 to 32767 (y down),
// triggers from 0 to 32767, buttons held.
struct PadState {
    std::array<int, pad_axes> axes{};
    std::array<bool, pad_buttons> buttons{};

    int axis(PadAxis a) const { return axes[static_cast<int>(a)]; }
    bool held(PadButton b) const { return buttons[static_cast<int>(b)]; }
};

// The fingers of the gestures on the face buttons (held together, their bends
// add up): A a fist, B a grab (the fingers closed, the thumb free), X points
// with the index finger, Y bends the thumb.
constexpr int pad_fist = 0xFF, pad_grab = 0x3F, pad_point = 0xCF, pad_thumb = 0xC0;

// The glove keypad code of a pad's buttons: the d-pad gives the arrows (12
// up, 13 right, 14 left, 15 down), Start 0x82 (centre: catch the cube); with
// Back held they give the number keys and the keypad's A and B. 0xFF when
// no such button is held.
int pad_keys(const PadState& pad);

// A pad moving a glove: the left stick moves x and y at a rate, the triggers
// and the right stick's y move z, the right stick's x rolls the wrist at a
// rate and each shoulder press one step; the face buttons bend the fingers.
// The sticks have a dead zone. Time is the machine's clock, in ns.
class PadMapping {
public:
    static constexpr int stick_dead_zone = 8000;
    static constexpr int trigger_dead_zone = 3000;
    static constexpr double xy_per_s = 100;  // glove units per second, stick pushed all the way
    static constexpr double z_per_s = 60;
    static constexpr double steps_per_s = 6; // wrist steps per second, right stick all the way

    // The pad is as `state` from time `t` on (the glove moves with the old
    // state up to then).
    void set(const PadState& state, uint64_t t);
    // The glove at `t` (not before the last time given).
    GloveSample sample(uint64_t t);
    // Back to the middle, hand open, nothing held (a pad that went away).
    void reset(uint64_t t);

private:
    void advance(uint64_t t);

    PadState pad_;
    uint64_t t_ = 0;
    double x_ = 0, y_ = 0, z_ = 0;
    double roll_ = 0;  // wrist steps, whole and part
};

// The window's mouse moving a glove: the pointer's place on the picture
// gives x and y over the whole range, the wheel moves z, Shift+wheel rolls
// the wrist, the left button makes a fist, the right one points.
class MouseMapping {
public:
    static constexpr int z_per_notch = 3;

    // The pointer at (fx, fy), fractions of the picture's width and height
    // from its top left corner.
    void move(double fx, double fy);
    // `notches` of the wheel away from the user (negative: towards).
    void wheel(int notches, bool shift);
    // Buttons held: bit 0 left, bit 1 right.
    void buttons(int held);
    GloveSample sample() const;

private:
    int x_ = 0, y_ = 0, z_ = 0, rot_ = 0, buttons_ = 0;
};

// The live gloves a pad or the mouse sets through its mapping and the
// simulated devices sample.
class PadGlove : public LiveGlove {
public:
    GloveSample sample(uint64_t t) override { return mapping.sample(t); }
    PadMapping mapping;
};

class MouseGlove : public LiveGlove {
public:
    GloveSample sample(uint64_t) override { return mapping.sample(); }
    MouseMapping mapping;
};

// Who speaks in a live glove's notes: the program, and the setting that
// asked for the source.
struct GloveInputNames {
    const char* program = "deskvr";
    const char* setting = nullptr;  // null: DESKVR_GLOVE=<kind>
};

// The host's live glove: its source device, read in the host's one input
// place. Made for DESKVR_GLOVE=gamepad or mouse.
class GloveInput {
public:
    virtual ~GloveInput() = default;
    using Names = GloveInputNames;
    // For DESKVR_GLOVE's kind `gamepad` or `mouse`, the source, made the
    // live glove of `sim`; null for other kinds.
    static std::unique_ptr<GloveInput> open(GloveSim& sim, Timeline& clock, Names names = Names());

    // Takes what the device has (pad hot-plug, sticks and buttons), without
    // waiting.
    virtual void pump() = 0;
    // Longest the host may wait before pump() is called again (ms); 0: no
    // such limit (the source has a descriptor or needs no polling).
    virtual int poll_interval_ms() const = 0;
    // A graphics mode began with (`window` true) or without a window.
    virtual void graphics(bool window) = 0;
    // A script's pad line: attach or detach a virtual pad (control null), or
    // set one of its controls. False with `error` set when it cannot be done.
    virtual bool script_pad(bool attach, bool detach, std::optional<PadControl> control, int value,
                            std::string* error) = 0;
    // With the window's mouse as the glove: who has the mouse now, in words
    // for the title and the window's note; null for other sources.
    virtual const char* mouse_owner() const { return nullptr; }
};

// A pad made in software (SDL's virtual joystick), seen by SDL's game
// controller API as any other pad: for scripts, demonstrations and tests.
class VirtualPad {
public:
    virtual ~VirtualPad() = default;
    // Null with `error` set when SDL cannot make one (or the build has none).
    static std::unique_ptr<VirtualPad> attach(std::string* error);
    // Sticks -32768..32767, triggers 0..32767.
    virtual void set_axis(PadAxis axis, int value) = 0;
    virtual void set_button(PadButton button, bool held) = 0;
};

}  // namespace pc
