// Mode, page and text entry points of the unchained VGA display, and the
// pointer cursor.
#pragma once

#include "demo/render/gxsppt.h"

constexpr int mode_unchained = 0x14;       // 320x200x256, four pages, memory cleared
constexpr int mode_unchained_keep = 0x94;  // the same, memory kept
constexpr int mode_text = 3;

// Programs the adapter for the mode; after 0x14 or 0x94 the planar layout,
// display start 0 and the colour strip are in place. Returns 0, or -1 when
// the BIOS did not take the mode (nothing else is changed then).
int set_vmode(int mode);
int set_gmode();      // set_vmode(0x14)
int restore_gmode();  // set_vmode(0x94)
int exit_gmode();     // set_vmode(3)

// Pages 0..3; anything else is refused with -1 and changes nothing.
int set_drawpage(int page);
// Shows the page without touching anything but the CRTC display start, then
// waits for the retrace when sync is not 0.
int set_vidpage(int page, int sync);

// Writes text in 8x8 characters from (x, y) of the draw page, in either
// normal or fill mode; the background is left as it is.
void printxyc(int x, int y, int color, const char* text);

// Saves the pixels under the pointer at (x, y) of the page and draws it there.
void draw_cursor(int x, int y, int style, int page);
// Puts back the pixels saved by the last draw_cursor, at its place on the
// page; nothing when they were put back already.
void erase_cursor(int page);
