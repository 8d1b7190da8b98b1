// A window that shows the PC's screen, and the input that comes from the
// window system (keys, pointer, closes, joysticks), as every platform's
// window looks to the shared host; headless, there is none.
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
    virtual void set_title(const std::string& title) = 0;
    // The size the picture is drawn at in the window now, in pixels; false
    // when the window cannot say.
    virtual bool shown_size(int* width, int* height) const
    {
        (void)width;
        (void)height;
        return false;
    }
    // A short line of the host's own drawn over the picture (empty: none);
    // never part of what the PC shows, nor of captures.
    virtual void set_note(const std::string& text) { (void)text; }
    // Whether what is presented can be seen: a hidden or minimised window
    // is given nothing to show.
    virtual bool showing() const { return true; }
};

// What the window asks of the host itself rather than of the program.
struct WindowRequests {
    int closes = 0;          // close requests (one per close of the window)
    bool snapshot = false;   // the screenshot key (F12)
    bool record = false;     // the recording key (F11): starts or stops
    bool mouse_mode = false; // Ctrl+G gave the mouse to the glove or back
    int pauses = 0;          // presses of the pause key
};

// What the window system sends, read in one place: keys into the keyboard,
// the pointer into the mouse, host joysticks onto the game port.
class WindowInput {
public:
    virtual ~WindowInput() = default;
    // Takes every waiting event; returns what was asked of the host.
    virtual WindowRequests pump(Keyboard& keyboard, Mouse& mouse, GamePort& game_port) = 0;
    // A descriptor that becomes readable when events arrive; -1 when there
    // is none to wait on.
    virtual int event_fd() const = 0;
    // Longest a wait may last before the events are looked at again (ms):
    // joysticks and window systems without a descriptor are polled.
    virtual int poll_interval_ms() const = 0;
};

}  // namespace pc
