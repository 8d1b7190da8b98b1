// The PC's text screen as the programs' console output fills it: 80x25
// cells of light grey on black, a cursor, lines that scroll. The host draws
// it with the BIOS font into a picture, so that text mode shows in the
// window like any other mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "pc/picture.h"

namespace pc {

class TextScreen {
public:
    static constexpr int columns = 80, rows = 25;

    TextScreen();
    // Console output: printable bytes (UTF-8 letters the font has are shown
    // as their code-page characters), line feed, carriage return,
    // backspace, tab; the rest is not shown.
    void write(const char* bytes, size_t n);
    // What a mode set does: the screen blank, the cursor home.
    void clear();
    // Counts every change, for a picture that is drawn only when it changed.
    uint64_t changes() const;
    // The screen as 640x200 pixels in the DAC colours `palette`, the cursor
    // an underline in its cell.
    void draw(Picture* out, const std::array<uint8_t, 768>& palette) const;
    // The character at a cell (for tests).
    uint8_t at(int column, int row) const;

private:
    void put(uint8_t c);
    void line_feed();

    mutable std::mutex mutex_;
    uint8_t cells_[rows][columns];
    int x_ = 0, y_ = 0;
    uint64_t changes_ = 0;
    uint32_t utf8_ = 0;  // a UTF-8 sequence being read: its code point so far
    int utf8_left_ = 0;
};

}  // namespace pc
