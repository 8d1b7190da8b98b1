/*
 * Works out whether closing the window ends the program or types Esc, and puts together the
 * window's title.
 */
#include "pc/host/requests.h"

#include "pc/keyboard.h"

namespace pc {

bool CloseRequests::close(uint64_t now, Keyboard& keyboard, bool text_mode)
{
    if (text_mode) return true;
    if (pending_ && (now - first_ < again_ns || keyboard.pushes() == pushes_)) return true;
    pending_ = true;
    first_ = now;
    keyboard.push(named_key_code("Esc", 0));
    // Read after the push, so that Esc itself does not count as a key pressed since.
    pushes_ = keyboard.pushes();
    return false;
}

std::string window_title(const std::string& program, bool paused, const char* mouse)
{
    std::string t = program + " (deskvr)";
    // Tested first: while paused, the title leaves out the mouse and the other keys.
    if (paused) return t + " - paused: Pause goes on";
    if (mouse) t += std::string(" - ") + mouse;
    if (program == "demo") t += " - ? for help";
    return t + " - F12 screenshot, F11 record, Pause pauses";
}

}  // namespace pc
