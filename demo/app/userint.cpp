#include "demo/app/userint.h"

#include <cstring>

#include "demo/app/key_codes.h"
#include "demo/devices/mouse.h"
#include "demo/devices/sgint.h"
#include "demo/render/render.h"
#include "pc/pc.h"

namespace viewer {

namespace {

// Palette entries of the panels.
constexpr int shadow_color = 0;
constexpr int panel_color = 4;
constexpr int text_color = 14;

constexpr int char_w = 8;  // the 8x8 font: characters and lines 8 pixels apart

int text_width(const char* s) { return char_w * static_cast<int>(std::strlen(s)); }

}  // namespace

int getkey()
{
    const int shifted = pc::bioskey(2) & 0x03;  // either Shift key
    const int code = pc::bioskey(0);
    if (code & 0xFF) return code & 0xFF;
    return (code & 0xFF00) + (shifted ? 1 : 0);
}

const char* plural(long n) { return n > 1 ? "s" : ""; }

void neatbox(int w, int h, int* x, int* y)
{
    // Content starts on a multiple of 8; content wider than the screen starts
    // at the left edge instead of wrapping round.
    const int left = screeninfo.xcent - w / 2;
    *x = left < 0 ? 0 : (left & 0xFF8);
    *y = screeninfo.ycent - h / 2;
    // With shutter glasses both eyes see the page that carries the panel.
    right_page = left_page;
    user_box(*x - 2, *y - 2, *x + w + 8, *y + h + 8, shadow_color);
    user_box(*x - 5, *y - 5, *x + w + 5, *y + h + 5, panel_color);
}

void poptext(const char* const* lines)
{
    const int page = mouse_hide();
    int w = 0, n = 0;
    for (; lines[n]; ++n) {
        const int lw = text_width(lines[n]);
        if (lw > w) w = lw;
    }
    int x, y;
    neatbox(w, char_w * n, &x, &y);
    for (int i = 0; i < n; ++i) user_text(x, y + char_w * i, text_color, lines[i]);
    mouse_show(page);
}

void popmsg(const char* text)
{
    const int page = mouse_hide();
    int x, y;
    neatbox(text_width(text) + 16, 24, &x, &y);
    user_text(x + 8, y + 8, text_color, text);
    mouse_show(page);
}

int askfor(const char* prompt, char* buf, int maxlen)
{
    if (maxlen < 0) maxlen = 0;
    const int page = mouse_hide();
    int x, y;
    neatbox(text_width(prompt) + char_w * maxlen + 10, 18, &x, &y);
    user_text(x, y, text_color, prompt);
    const int field = x + text_width(prompt);
    int len = 0;
    buf[0] = '\0';
    int key;
    while ((key = getkey()) != key_enter && key != key_esc) {
        if (key == key_backspace && len > 0) {
            user_box(field, y, field + char_w * len, y + 8, panel_color);
            buf[--len] = '\0';
            user_text(field, y, text_color, buf);
        } else if (key >= 32 && key <= 126 && len < maxlen) {
            buf[len++] = static_cast<char>(key);
            buf[len] = '\0';
            user_text(field, y, text_color, buf);
        }
    }
    mouse_show(page);
    return key;
}

void wait_message(const char* text)
{
    popmsg(text);
    getkey();
}

}  // namespace viewer
