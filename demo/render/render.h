// The display driver interface: how the renderer and the viewer's panels
// reach the screen. Polygons in colour words go to the right filler; boxes,
// outlines and text get fixed defaults.
#pragma once

#include <cstdint>

#include "demo/render/fmultpx.h"
#include "demo/render/gxsppt.h"

// Colours the rest of the program uses by name.
extern int screen_clear_color;  // 3: clear_display
extern int wireframe_color;     // 13: outlines in wireframe mode
extern int highlight_color;     // 15: outlines of highlighted polygons
extern int highest_color;       // 255

struct SCREENINFO {
    int xmin, ymin, xmax, ymax;
    int xcent, ycent;
    int colors, pages;
};
extern SCREENINFO screeninfo;  // 0, 0, 319, 199, 160, 100, 256, 4

// Set by the renderer for each frame: outlines only, no fills.
extern int wireframe;

// Point lists are count (x, y) pairs of ints in screen pixels:
// points[2 * i] is the column, points[2 * i + 1] the row of point i.

// Enters the 320x200x256 four-page mode showing and drawing page 0, cleared
// to colour 0. Returns 0, or 1 when the mode could not be set.
int enter_graphics();
int exit_graphics();
void clear_display(int page);

void user_setup_blitter();  // fill mode for a frame's polygons
void user_reset_blitter();  // back to normal writes
// One polygon of a frame: 2 points draw a line; otherwise filled (and
// outlined when highlighted), or only outlined in wireframe mode. The usual
// case, a solid polygon filled and not outlined, is inline: a frame draws
// hundreds of them.
inline void user_render_poly(int count, const int* points, int color, int32_t depth);
// user_render_poly for every other case.
void render_poly_other(int count, const int* points, int color);
// Fills by the colour's surface bits: solid, metal or glass.
void ptpoly(int count, const int* points, int color);

// Columns x1..x2 of rows y1..y2 - 1, clamped to the screen. Not inside a
// user_setup_blitter bracket.
void user_box(int x1, int y1, int x2, int y2, int color);
void vgabox(int x1, int y1, int x2, int y2, int color);
void user_text(int x, int y, int color, const char* text);

inline void user_render_poly(int count, const int* points, int color, int32_t)
{
    if (count > 2 && !wireframe && !(color & 0x8000) && ((color >> 12) & 3) < 2) {
        load_color(color & 0x0FFF);
        fastpoly(count, points);
        return;
    }
    render_poly_other(count, points, color);
}
