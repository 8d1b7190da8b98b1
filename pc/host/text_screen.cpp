/*
 * Keeps a grid of characters that behaves like a simple terminal and paints it as a picture in an
 * 8x8 font. write() decodes UTF-8 and control characters, put() and line_feed() move the cursor
 * and scroll, and draw() renders the cells. One mutex guards the cells, cursor, decoder state and
 * change counter; put() and line_feed() expect their caller to hold it already.
 */
#include "pc/host/text_screen.h"

#include <cstring>

#include "pc/font8x8.h"

namespace pc {

namespace {

// The code-page characters of the letters the programs' texts use.
uint8_t code_page_of(uint32_t code_point)
{
    struct Letter { uint32_t unicode; uint8_t cp; };
    constexpr Letter letters[] = {{0xFC, 0x81}, {0xE4, 0x84}, {0xC4, 0x8E}, {0xF6, 0x94},
                                  {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1}};
    for (const Letter& l : letters)
        if (l.unicode == code_point) return l.cp;
    // A substitute still fills one cell, so the columns after it stay aligned.
    return '?';
}

}  // namespace

TextScreen::TextScreen() { std::memset(cells_, ' ', sizeof cells_); }

// The UTF-8 state outlasts the call, so a character split between two writes is still joined.
void TextScreen::write(const char* bytes, size_t n)
{
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (utf8_left_ > 0 && (b & 0xC0) == 0x80) {
            utf8_ = (utf8_ << 6) | (b & 0x3F);
            if (--utf8_left_ == 0) put(code_page_of(utf8_));
            continue;
        }
        // Any other byte abandons an unfinished character and is then handled in its own right.
        utf8_left_ = 0;
        if (b >= 0xC0 && b < 0xF8) {
            utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            utf8_ = b & (0x3F >> utf8_left_);
            continue;
        }
        if (b >= 0x80) continue;  // a stray continuation byte
        switch (b) {
        case '\n':
            x_ = 0;
            line_feed();
            break;
        case '\r': x_ = 0; break;
        case '\b':
            if (x_ > 0) --x_;
            break;
        case '\t':
            // Writes at least one space: from column 3 the cursor goes to 8, from 8 to 16.
            do put(' ');
            while (x_ % 8);
            break;
        default:
            if (b >= 0x20 && b < 0x7F) put(b);
            break;
        }
    }
    ++changes_;
}

void TextScreen::put(uint8_t c)
{
    // Wrapping waits for the next character, so a full line followed by \n advances one row, not
    // two.
    if (x_ >= columns) {
        x_ = 0;
        line_feed();
    }
    cells_[y_][x_++] = c;
}

void TextScreen::line_feed()
{
    if (++y_ < rows) return;
    // The rows overlap, hence memmove; the bottom row is then blanked and the cursor stays on it.
    std::memmove(cells_[0], cells_[1], sizeof cells_ - columns);
    std::memset(cells_[rows - 1], ' ', columns);
    y_ = rows - 1;
}

void TextScreen::clear()
{
    std::lock_guard lock(mutex_);
    std::memset(cells_, ' ', sizeof cells_);
    x_ = y_ = 0;
    ++changes_;
}

uint64_t TextScreen::changes() const
{
    std::lock_guard lock(mutex_);
    return changes_;
}

uint8_t TextScreen::at(int column, int row) const
{
    std::lock_guard lock(mutex_);
    return cells_[row][column];
}

void TextScreen::draw(Picture* out, const std::array<uint8_t, 768>& palette) const
{
    std::lock_guard lock(mutex_);
    Picture& pic = *out;
    pic.width = columns * 8;
    pic.height = rows * 8;
    pic.graphics = true;
    pic.palette = palette;
    pic.pixels.assign(static_cast<size_t>(pic.width) * pic.height, 0);
    constexpr uint8_t ink = 7;  // light grey
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int line = 0; line < 8; ++line) {
                // Eight bytes per glyph, top line first: character 65 uses bytes 520 to 527, with
                // the high bit leftmost.
                uint8_t bits = font8x8[cells_[r][c] * 8 + line];
                // After a full line x_ equals columns, which matches no cell, so no cursor is
                // drawn.
                if (r == y_ && c == x_ && line == 7) bits = 0xFF;  // the cursor
                uint8_t* p = &pic.pixels[static_cast<size_t>(r * 8 + line) * pic.width + c * 8];
                for (int b = 0; b < 8; ++b)
                    if (bits & (0x80 >> b)) p[b] = ink;
            }
}

}  // namespace pc
