// Solid convex polygon filler for the unchained VGA display.
#pragma once

constexpr int max_poly_points = 38;

// Fills count points (x, y pairs, counter-clockwise on the screen, on the
// screen) in the latched colour. Expects fill mode. Outlines of more than
// 38 points are not drawn.
void fastpoly(int count, const int* points);
