// What the page's glue queues for the browser platform: one event in
// `web_event_words` numbers, the first its kind (the numbers match
// library_web.js).
#pragma once

namespace pc {

constexpr int web_event_words = 5;

enum class WebEvent {
    nothing = 0,     // the page was shown or hidden, or a line woke the wait
    key = 1,         // character (or 0), shift flags, named key (web_key_name index, or 0)
    modifiers = 2,   // -, shift flags held
    pointer = 3,     // x, y in the picture's pixels, the picture's width and height in them
    buttons = 4,     // buttons held: bit 0 left, bit 1 right, bit 2 middle
    wheel = 5,       // notches away from the user, Shift held
    screenshot = 6,  // F12 or the page's button
    pause = 7,       // the Pause key or the page's button
    serial = 8,      // bytes came on a Web Serial line
};

// The input scripts' names of the keys the page sends by number (1-based).
inline const char* web_key_name(int index)
{
    static const char* const names[] = {
        "Esc", "Enter", "Backspace", "Tab", "Left", "Right", "Up", "Down", "PgUp", "PgDn", "Home", "End",
        "Ins", "Del", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    };
    return index >= 1 && index <= static_cast<int>(sizeof names / sizeof names[0]) ? names[index - 1] : nullptr;
}

}  // namespace pc
