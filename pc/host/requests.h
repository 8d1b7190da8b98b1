// What the window asks of the host itself rather than of the program: a
// close, the screenshot key, the pause key; and the window's title.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class Keyboard;

// Closing the window types Esc, the programs' own way out; a second close
// within two seconds means it.
class CloseRequests {
public:
    static constexpr uint64_t again_ns = 2'000'000'000ull;
    // A close at host time `now`: true when the program is to end now, else
    // Esc went into `keyboard`.
    bool close(uint64_t now, Keyboard& keyboard);

private:
    bool pending_ = false;
    uint64_t first_ = 0;
};

// The window's title: the program, and the keys of the window.
std::string window_title(const std::string& program, bool paused);

// A file name for the next screenshot of `program` in the current folder
// (`demo-001.png`, ...); empty with a note when none is left.
std::string next_screenshot_name(const std::string& program);

}  // namespace pc
