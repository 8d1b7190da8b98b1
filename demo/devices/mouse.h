// The mouse through the mouse driver (int 33h), with a software cursor kept
// drawn on a display page.
#pragma once

#include <cstdint>

// The last values reported by mouse_read.
extern int16_t mouse_last_x;         // 160
extern int16_t mouse_last_y;         // 100
extern uint16_t mouse_last_buttons;  // 0
// 0 while the cursor is shown, negative while hidden; hides and shows nest.
extern int16_t mouse_hide_count;     // -1
// The display page the cursor was last drawn on.
extern int16_t mouse_page;           // 0

// Resets the driver; the cursor starts hidden. Returns the driver's status
// word: non-zero when a mouse is present.
int mouse_init();
// Position in screen pixels (0..319, 0..199) and buttons (bit 0 left, bit 1
// right). Returns 1 when any of them differs from the last call, else 0;
// a shown cursor follows the pointer.
int mouse_read(int16_t* x, int16_t* y, uint16_t* buttons);
// Takes the cursor off the screen and returns the page it was on.
int mouse_hide();
// Undoes one mouse_hide; the last one draws the cursor on the page.
void mouse_show(int page);
void mouse_deinit();
