// The host's own notes in the window: a few short lines over the picture
// for the pause, captures, a recording and who has the mouse, drawn by the
// window and never into the PC's memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class WindowNotes {
public:
    static constexpr uint64_t shown_ns = 3'000'000'000ull;  // a passing note's time

    // A passing note at host time `now` (a capture's name, the mouse's owner).
    void say(const std::string& text, uint64_t now);
    // Notes that stay while their state lasts: empty when it ended.
    void set_paused(bool paused) { paused_ = paused; }
    void set_recording(const std::string& text) { recording_ = text; }
    // The lines to show at `now`, one per line; empty for none.
    std::string text(uint64_t now) const;

private:
    bool paused_ = false;
    std::string recording_;
    std::string passing_;
    uint64_t until_ = 0;
};

// The lines drawn in the BIOS font at `scale` pixels per font pixel, white
// on a dark, half-clear box with a margin of one character: ARGB pixels,
// row by row, `width` x `height` (0 x 0 for no text).
void draw_note_pixels(const std::string& text, int scale, std::vector<uint32_t>* argb, int* width, int* height);

}  // namespace pc
