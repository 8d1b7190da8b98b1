// A window that shows the PC's screen, and the input that comes from the
// window system (keys, pointer, closes, joysticks). Only the SDL2 build has
// them; the headless host shows nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/host/rgb_picture.h"
#include "pc/picture.h"

namespace pc {

class Keyboard;
class Mouse;
class GamePort;

class Display {
public:
    virtual ~Display() = default;
    virtual void present(const Picture& picture) = 0;
    // A composed true-colour picture (stereo), at its own aspect.
    virtual void present_rgb(const RgbPicture& picture) = 0;
};

// What the window system sends, read in one place: keys into the keyboard,
// the pointer into the mouse, host joysticks onto the game port.
class WindowInput {
public:
    virtual ~WindowInput() = default;
    // Takes every waiting event; returns the number of close requests.
    virtual int pump(Keyboard& keyboard, Mouse& mouse, GamePort& game_port) = 0;
    // A descriptor that becomes readable when events arrive; -1 when there
    // is none to wait on.
    virtual int event_fd() const = 0;
    // Longest a wait may last before the events are looked at again (ms):
    // joysticks and window systems without a descriptor are polled.
    virtual int poll_interval_ms() const = 0;
};

// Opens the window; nullptr with `error` set when no display can be reached
// (or the build has no SDL2).
std::unique_ptr<Display> open_window(int scale, std::string* error);
// The input of the window `display` opened by open_window.
std::unique_ptr<WindowInput> open_window_input(Display& display);
// Whether a display looks reachable (an X or Wayland display is named).
bool display_reachable();

}  // namespace pc
