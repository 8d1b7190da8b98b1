// The live glove sources on SDL2: the first game controller (hot-plugged,
// read through the joystick subsystem alone, so it works headless too), the
// window's mouse, and SDL's virtual joystick as a pad made in software.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "pc/linux/display_sdl.h"
#include "pc/host/glove_input.h"
#include "pc/linux/glove_input_sdl.h"

namespace pc {

namespace {

class PadSource;
class MouseSource;
// Counts the PadSource objects whose controller subsystem started. A source that failed to start
// is not in it, so pads_drive_glove() does not claim the pads for it.
int pad_sources = 0;
MouseSource* window_mouse = nullptr;  // the mouse glove the window's events go to

// A pad that SDL lists like a plugged-in one. The setters write to stick_, so open() must have
// succeeded before they are called; after a failed open() the destructor gives back what was
// taken.
class SdlVirtualPad : public VirtualPad {
public:
    bool open(std::string* error)
    {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            *error = SDL_GetError();
            return false;
        }
        // Noted before the next steps, so that the destructor gives the subsystem back even when
        // one of them fails.
        subsystem_ = true;
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, pad_axes, pad_buttons, 0);
        if (index < 0) {
            *error = SDL_GetError();
            return false;
        }
        stick_ = SDL_JoystickOpen(index);
        if (!stick_) {
            *error = SDL_GetError();
            // The destructor detaches only when stick_ is set, so a device that was attached but
            // not opened has to be detached here.
            SDL_JoystickDetachVirtual(index);
            return false;
        }
        id_ = SDL_JoystickInstanceID(stick_);
        // Triggers at rest: the low end of the joystick's axis.
        set_axis(PadAxis::left_trigger, 0);
        set_axis(PadAxis::right_trigger, 0);
        return true;
    }

    ~SdlVirtualPad() override
    {
        if (stick_) {
            SDL_JoystickClose(stick_);
            // Device numbers shift as pads come and go: find ours.
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                    SDL_JoystickDetachVirtual(i);
                    break;
                }
        }
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    void set_axis(PadAxis axis, int value) override
    {
        // Triggers take 0 to 32767 and are stretched over the whole axis: 0 gives -32767, 16384
        // gives 1, 32767 gives 32767. Clamping comes first, so the cast to Sint16 below cannot
        // overflow.
        const bool trigger = axis == PadAxis::left_trigger || axis == PadAxis::right_trigger;
        // A controller's trigger spans its joystick axis from end to end.
        const int raw = trigger ? std::clamp(value, 0, 32767) * 2 - 32767 : std::clamp(value, -32768, 32767);
        // SDL applies the value at its next joystick update, not at once; script_pad() therefore
        // ends with a pump().
        SDL_JoystickSetVirtualAxis(stick_, static_cast<int>(axis), static_cast<Sint16>(raw));
    }

    void set_button(PadButton button, bool held) override
    {
        SDL_JoystickSetVirtualButton(stick_, static_cast<int>(button), held ? 1 : 0);
    }

private:
    bool subsystem_ = false;
    SDL_Joystick* stick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// DESKVR_GLOVE=gamepad: the first pad SDL knows as a game controller.
class PadSource : public GloveInput {
public:
    PadSource(std::shared_ptr<PadGlove> glove, Timeline& clock, GloveInput::Names names)
        : glove_(std::move(glove)), clock_(clock), program_(names.program),
          setting_(names.setting ? names.setting : "DESKVR_GLOVE=gamepad")
    {
        // The pad is the glove's whether or not a window has the focus.
        SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_DEFAULT);
        // On failure ok_ stays false: pump() then does nothing, script_pad() refuses, no polling
        // is asked for, and the destructor leaves the count and the subsystem alone.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            std::fprintf(stderr, "%s: %s: cannot start SDL's game controllers: %s; the glove holds still\n",
                         program_.c_str(), setting_.c_str(), SDL_GetError());
            return;
        }
        ok_ = true;
        ++pad_sources;
    }

    ~PadSource() override
    {
        // Members are destroyed after this body, so without the reset the software pad would be
        // detached only after the controller subsystem was given back.
        virtual_.reset();
        if (pad_) SDL_GameControllerClose(pad_);
        if (ok_) {
            --pad_sources;
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
    }

    // Follows pads coming and going, then hands the whole state of the current pad to the mapping.
    // The queue is read only for arrivals and removals; axes and buttons are asked for directly.
    void pump() override
    {
        if (!ok_) return;
        SDL_GameControllerUpdate();
        // The joystick events are ours: taken here, before the window looks
        // at its own.
        SDL_Event events[32];
        // The first call looks for a pad even without an arrival event. Later calls look only when
        // one came, so the device list is not scanned at every poll.
        bool added = !looked_;
        looked_ = true;
        for (;;) {
            const int n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
            if (n <= 0) break;
            for (int i = 0; i < n; ++i) {
                if (events[i].type == SDL_CONTROLLERDEVICEADDED) added = true;
                // Compared by instance id, so the removal of some other pad leaves the current one
                // in place.
                if (events[i].type == SDL_CONTROLLERDEVICEREMOVED && pad_ && events[i].cdevice.which == pad_id_)
                    gone();
            }
        }
        if (pad_ && !SDL_GameControllerGetAttached(pad_)) gone();
        // An arrival while a pad is held is passed over and not remembered; nothing is lost, as
        // gone() scans the device list itself.
        if (!pad_ && added) take_first();
        if (!pad_) {
            if (!said_none_) {
                std::fprintf(stderr, "%s: %s: no gamepad attached; the glove holds still until one comes\n",
                             program_.c_str(), setting_.c_str());
                said_none_ = true;
            }
            return;
        }
        PadState s;
        for (int a = 0; a < pad_axes; ++a)
            s.axes[a] = SDL_GameControllerGetAxis(pad_, static_cast<SDL_GameControllerAxis>(a));
        for (int b = 0; b < pad_buttons; ++b)
            s.buttons[b] = SDL_GameControllerGetButton(pad_, static_cast<SDL_GameControllerButton>(b)) != 0;
        glove_->mapping.set(s, clock_.now());
    }

    // Pads have no descriptor to wait on: looked at this often.
    int poll_interval_ms() const override { return ok_ ? poll_ms : 0; }
    void graphics(bool) override {}

    // Carries out one request: attach goes before detach, and detach before a control. Only one
    // software pad exists at a time, and it gets no preference: a pad that already drives the
    // glove keeps it.
    bool script_pad(bool attach, bool detach, std::optional<PadControl> control, int value,
                    std::string* error) override
    {
        if (!ok_) {
            *error = "no game controllers (see above)";
            return false;
        }
        if (attach) {
            if (virtual_) {
                *error = "a pad is attached already";
                return false;
            }
            auto pad = std::make_unique<SdlVirtualPad>();
            if (!pad->open(error)) return false;
            // Kept only once open() succeeded, so a set virtual_ can take axis and button values.
            virtual_ = std::move(pad);
        } else if (detach) {
            if (!virtual_) {
                *error = "no pad is attached";
                return false;
            }
            virtual_.reset();
        } else if (control) {
            if (!virtual_) {
                *error = "no pad is attached (pad attach first)";
                return false;
            }
            if (control->axis) virtual_->set_axis(static_cast<PadAxis>(control->index), value);
            else virtual_->set_button(static_cast<PadButton>(control->index), value != 0);
        }
        // What the line did is on the glove from now on.
        pump();
        return true;
    }

    static constexpr int poll_ms = 4;

private:
    // Takes the first controller in device order that opens, passing over plain joysticks and
    // failed opens. With none, pad_ stays null.
    void take_first()
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            pad_ = SDL_GameControllerOpen(i);
            if (!pad_) continue;
            pad_id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
            const char* name = SDL_GameControllerName(pad_);
            std::fprintf(stderr, "%s: gamepad '%s' drives the glove\n", program_.c_str(), name ? name : "?");
            said_none_ = false;
            return;
        }
    }

    void gone()
    {
        // Asked for before the close, as the name belongs to the open controller.
        const char* name = SDL_GameControllerName(pad_);
        std::fprintf(stderr, "%s: gamepad '%s' went away; the glove holds still\n", program_.c_str(), name ? name : "?");
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        pad_id_ = -1;
        // The line above already said that the glove holds still, so pump() does not add its own
        // message. take_first() clears this when another pad takes over.
        said_none_ = true;
        glove_->mapping.reset(clock_.now());
        // Another pad that is still there takes over.
        take_first();
    }

    std::shared_ptr<PadGlove> glove_;
    // Held by reference: the timeline must outlive this source.
    Timeline& clock_;
    std::string program_, setting_;
    bool ok_ = false;
    bool looked_ = false;
    bool said_none_ = false;
    SDL_GameController* pad_ = nullptr;
    SDL_JoystickID pad_id_ = -1;
    std::unique_ptr<SdlVirtualPad> virtual_;
};

// DESKVR_GLOVE=mouse: the window's mouse, switched between the glove and the
// PC's mouse with Ctrl+G.
class MouseSource : public GloveInput {
public:
    MouseSource(std::shared_ptr<MouseGlove> glove, GloveInput::Names names)
        : glove_(std::move(glove)), program_(names.program), setting_(names.setting ? names.setting : "DESKVR_GLOVE=mouse")
    {
        window_mouse = this;
    }
    ~MouseSource() override
    {
        // Only the registered source clears the pointer, so destroying an older one does not cut
        // off a newer one.
        if (window_mouse == this) window_mouse = nullptr;
    }

    void pump() override {}
    int poll_interval_ms() const override { return 0; }
    void graphics(bool window) override
    {
        // The host may report the missing window more than once; the message comes once.
        if (!window && !said_headless_) {
            std::fprintf(stderr, "%s: %s: no window; the glove holds still\n", program_.c_str(), setting_.c_str());
            said_headless_ = true;
        }
    }
    bool script_pad(bool, bool, std::optional<PadControl>, int, std::string* error) override
    {
        *error = "pad lines need DESKVR_GLOVE=gamepad";
        return false;
    }

    // True means the event is used up. The hotkey is looked at in both modes, since it is also the
    // way back to the glove; other events are taken only in glove mode.
    bool event(const SDL_Event& e, SdlDisplay& display)
    {
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_g && (e.key.keysym.mod & KMOD_CTRL) &&
            !(e.key.keysym.mod & (KMOD_ALT | KMOD_SHIFT))) {
            // A held key repeats. The repeats are taken too, but only the first press switches, or
            // the mode would flip back and forth.
            if (!e.key.repeat) {
                glove_mode_ = !glove_mode_;
                glove_->mapping.buttons(0);
            }
            return true;
        }
        if (!glove_mode_) return false;
        switch (e.type) {
        case SDL_MOUSEMOTION: {
            int x = 0, y = 0;
            display.to_picture(e.motion.x, e.motion.y, &x, &y);
            // Scales the position to 0 to 1: at a width of 320, x = 319 gives 1.0. The lower bound
            // of 1 avoids dividing by zero while the width is 0, before a picture was presented.
            glove_->mapping.move(static_cast<double>(x) / std::max(1, display.width() - 1),
                                 static_cast<double>(y) / std::max(1, display.height() - 1));
            return true;
        }
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.y;
            // A flipped wheel reports the opposite sign, so -1 becomes 1 here.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            glove_->mapping.wheel(notches, (SDL_GetModState() & KMOD_SHIFT) != 0);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Left is bit 1 and right is bit 2: both held make 3, and releasing the left leaves 2.
            // Another button gives 0, which changes nothing, though its event is still taken.
            const int bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
            if (e.type == SDL_MOUSEBUTTONDOWN) buttons_ |= bit;
            else buttons_ &= ~bit;
            glove_->mapping.buttons(buttons_);
            return true;
        }
        default: return false;
        }
    }

    // The host makes its short note from this text by cutting at " (" and raising the first letter
    // by ASCII arithmetic, so each text must begin with a lower-case letter and keep its hotkey in
    // brackets.
    const char* mouse_owner() const override
    {
        return glove_mode_ ? "the mouse moves the glove (Ctrl+G: PC mouse)" : "the mouse is the PC's (Ctrl+G: glove)";
    }

private:
    std::shared_ptr<MouseGlove> glove_;
    std::string program_, setting_;
    bool glove_mode_ = true;
    bool said_headless_ = false;
    int buttons_ = 0;
};

}  // namespace

// The simulation and the source share one glove object: the source writes to its mapping, and the
// simulation holds it as its live glove. A gamepad source is returned even if SDL did not start.
// Other kinds have no live source and give null.
std::unique_ptr<GloveInput> GloveInput::open(GloveSim& sim, Timeline& clock, Names names)
{
    if (sim.kind() == GloveSim::Kind::gamepad) {
        auto glove = std::make_shared<PadGlove>();
        sim.set_live(glove);
        return std::make_unique<PadSource>(glove, clock, names);
    }
    if (sim.kind() == GloveSim::Kind::mouse) {
        auto glove = std::make_shared<MouseGlove>();
        sim.set_live(glove);
        return std::make_unique<MouseSource>(glove, names);
    }
    return nullptr;
}

std::unique_ptr<VirtualPad> VirtualPad::attach(std::string* error)
{
    auto pad = std::make_unique<SdlVirtualPad>();
    if (!pad->open(error)) return nullptr;
    return pad;
}

bool window_glove_event(const SDL_Event& event, SdlDisplay& display)
{
    // Without a mouse glove the event is reported as not taken.
    return window_mouse && window_mouse->event(event, display);
}

bool pads_drive_glove() { return pad_sources > 0; }

}  // namespace pc
