// A window that shows the PC's screen. Only the SDL2 build has one; the
// headless host shows nothing.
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
    // Window events: keys into the keyboard, pointer into the mouse, a host
    // joystick onto the game port. Returns the number of close requests seen.
    virtual int pump(Keyboard& keyboard, Mouse& mouse, GamePort& game_port) = 0;
};

// Opens the window; nullptr with `error` set when no display can be reached
// (or the build has no SDL2).
std::unique_ptr<Display> open_window(int scale, std::string* error);
// Whether a display looks reachable (an X or Wayland display is named).
bool display_reachable();

}  // namespace pc
