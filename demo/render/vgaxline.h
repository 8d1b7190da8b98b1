// Lines on the draw page of the unchained VGA display.
#pragma once

// Both end points included, in palette index color mod 256. Meant for
// on-screen ends; points off the screen are not drawn. Works in fill mode
// and in normal mode.
void vgaline(int x1, int y1, int x2, int y2, int color);
