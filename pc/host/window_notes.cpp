/*
 * Collects the short notes shown over the picture and paints them. WindowNotes::text joins the
 * pause line, the recording line and the passing note with newlines, leaving out empty ones;
 * draw_note_pixels splits such a string again and draws its characters into an ARGB buffer that it
 * sizes itself.
 */
#include "pc/host/window_notes.h"

#include <algorithm>

#include "pc/font8x8.h"

namespace pc {

void WindowNotes::say(const std::string& text, uint64_t now)
{
    // A new note replaces the one still showing and restarts the time.
    passing_ = text;
    until_ = now + shown_ns;
}

std::string WindowNotes::text(uint64_t now) const
{
    std::string out;
    const auto line = [&out](const std::string& l) {
        if (l.empty()) return;
        if (!out.empty()) out += '\n';
        out += l;
    };
    if (paused_) line("Paused - Pause goes on");
    line(recording_);
    if (now < until_) line(passing_);
    return out;
}

void draw_note_pixels(const std::string& text, int scale, std::vector<uint32_t>* argb, int* width, int* height)
{
    std::vector<std::string> lines;
    size_t longest = 0;
    // A trailing newline yields one more, empty line; empty text yields none.
    for (size_t at = 0; at <= text.size() && !text.empty();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        longest = std::max(longest, end - at);
        at = end + 1;
    }
    if (lines.empty()) {
        *width = *height = 0;
        argb->clear();
        return;
    }
    scale = std::max(1, scale);
    // At scale 2, two lines with a longest of two characters give cell 16, pad 8 and gap 4: a box
    // 48 wide and 52 high.
    const int cell = 8 * scale;
    // Half a character around the text, lines a quarter of one apart.
    const int pad = cell / 2, gap = cell / 4;
    *width = static_cast<int>(longest) * cell + 2 * pad;
    *height = static_cast<int>(lines.size()) * (cell + gap) - gap + 2 * pad;
    argb->assign(static_cast<size_t>(*width) * *height, 0xB0000000u);  // dark, a little see-through
    for (size_t l = 0; l < lines.size(); ++l) {
        const int top = pad + static_cast<int>(l) * (cell + gap);
        for (size_t i = 0; i < lines[l].size(); ++i) {
            const uint8_t* glyph = &font8x8[static_cast<uint8_t>(lines[l][i]) * 8];
            const int left = pad + static_cast<int>(i) * cell;
            for (int y = 0; y < cell; ++y) {
                // Dividing by scale repeats each font row and column; bit 0x80 is the leftmost
                // pixel.
                const uint8_t bits = glyph[y / scale];
                uint32_t* row = &(*argb)[static_cast<size_t>(top + y) * *width + left];
                for (int x = 0; x < cell; ++x)
                    if (bits & (0x80 >> (x / scale))) row[x] = 0xFFFFFFFFu;
            }
        }
    }
}

}  // namespace pc
