// What the window asks of the host itself rather than of the program: a
// close, the screenshot key, the pause key; and the window's title.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class Keyboard;

// Closing the window types Esc, the programs' own way out; a second close
// means it: within two seconds, or later when no key came in between (the
// program's question is still open, and Esc would answer it No). In text
// mode (a banner, a prompt) there is no way out to type: a close ends the
// program.
class CloseRequests {
public:
    static constexpr uint64_t again_ns = 2'000'000'000ull;
    // A close at host time `now`: true when the program is to end now, else
    // Esc went into `keyboard`.
    bool close(uint64_t now, Keyboard& keyboard, bool text_mode);

private:
    bool pending_ = false;
    uint64_t first_ = 0;
    uint64_t pushes_ = 0;  // the keyboard's pushes with the first close's Esc
};

// The window's title: the program, who has the mouse (`mouse`, with a
// mouse glove; else null), and the keys of the window.
std::string window_title(const std::string& program, bool paused, const char* mouse = nullptr);

}  // namespace pc
