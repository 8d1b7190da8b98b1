/*
 * Polls the mouse driver and keeps a software cursor in step with it. mouse_read compares each
 * reading with the stored one and, while the cursor is shown, moves it on mouse_page. Code that
 * draws on or copies the page brackets its work with mouse_hide and mouse_show, passing on the
 * page number that mouse_hide returned.
 */
#include "demo/devices/mouse.h"

#include "demo/render/fx3dkit.h"
#include "pc/pc.h"

int16_t mouse_last_x = 160;
int16_t mouse_last_y = 100;
uint16_t mouse_last_buttons = 0;
int16_t mouse_hide_count = -1;
int16_t mouse_page = 0;

namespace {

constexpr int mouse_interrupt = 0x33;
constexpr int cursor_style = 0;

}  // namespace

int mouse_init()
{
    pc::Regs r;
    r.ax = 0x00;
    pc::int86(mouse_interrupt, r);
    mouse_hide_count = -1;
    return static_cast<int16_t>(r.ax);
}

int mouse_read(int16_t* x, int16_t* y, uint16_t* buttons)
{
    pc::Regs r;
    r.ax = 0x03;
    pc::int86(mouse_interrupt, r);
    *buttons = r.bx;
    *x = static_cast<int16_t>(r.cx >> 1);  // the driver's 640-wide range in screen pixels
    *y = static_cast<int16_t>(r.dx);
    const int changed = *x != mouse_last_x || *y != mouse_last_y || *buttons != mouse_last_buttons;
    if (mouse_hide_count == 0 && changed) {
        set_drawpage(mouse_page);
        erase_cursor(mouse_page);
        draw_cursor(*x, *y, cursor_style, mouse_page);
    }
    mouse_last_x = *x;
    mouse_last_y = *y;
    mouse_last_buttons = *buttons;
    return changed;
}

int mouse_hide()
{
    erase_cursor(mouse_page);
    --mouse_hide_count;
    return mouse_page;
}

void mouse_show(int page)
{
    // Only the step from -1 to 0 draws. After two hides from 0 the count is -2, so the first show
    // merely reaches -1.
    if (++mouse_hide_count == 0) {
        draw_cursor(mouse_last_x, mouse_last_y, cursor_style, page);
        mouse_page = static_cast<int16_t>(page);
    }
}

void mouse_deinit() {}
