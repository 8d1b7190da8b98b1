// Triangle filler for the unchained VGA display.
#pragma once

// Fills the triangle, counter-clockwise on the screen, in the latched colour.
// Expects fill mode.
void fastri(int x1, int y1, int x2, int y2, int x3, int y3);
