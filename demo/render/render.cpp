#include "demo/render/render.h"

#include "demo/render/color256.h"
#include "demo/render/fmpmaskx.h"
#include "demo/render/fmultpx.h"
#include "demo/render/ftribltx.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/vgaxline.h"

int screen_clear_color = 3;
int wireframe_color = 13;
int highlight_color = 15;
int highest_color = 255;

SCREENINFO screeninfo = {0, 0, 319, 199, 160, 100, 256, 4};

// The renderer owns this flag and sets it each frame; the weak default lets
// the display work (filled polygons) in a program without the renderer.
[[gnu::weak]] int wireframe = 0;

namespace {

// Where the next outline line is drawn to.
int pen_x = 0, pen_y = 0;

void outline(int count, const int* points, int color)
{
    pen_x = points[0];
    pen_y = points[1];
    for (int i = 1; i < count; ++i) {
        vgaline(points[2 * i], points[2 * i + 1], pen_x, pen_y, color);
        pen_x = points[2 * i];
        pen_y = points[2 * i + 1];
    }
    vgaline(points[0], points[1], pen_x, pen_y, color);
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int enter_graphics()
{
    if (set_gmode() != 0) return 1;
    set_vidpage(0, 0);
    set_drawpage(0);
    clr_page(0, 0);
    set_colors();
    return 0;
}

int exit_graphics()
{
    exit_gmode();
    reset_colors();
    return 0;
}

void clear_display(int page) { clr_page(page, screen_clear_color); }

void user_setup_blitter() { setup_hdwe(0); }

void user_reset_blitter() { reset_hdwe(); }

void render_poly_other(int count, const int* points, int color)
{
    if (count < 1) return;
    if (count == 2) {
        vgaline(points[0], points[1], points[2], points[3], color);
        return;
    }
    if (wireframe) {
        outline(count, points, wireframe_color);
        return;
    }
    ptpoly(count, points, color);
    if (color & 0x8000) outline(count, points, highlight_color);
}

void ptpoly(int count, const int* points, int color)
{
    const int k = color & 0x0FFF;
    switch ((color >> 12) & 3) {
    case 2: m_fastpoly(count, points, k, 0xFF, 0); break;     // metal
    case 3: m_fastpoly(count, points, k, 0xAA, 0xFF); break;  // glass
    default:                                                  // absolute, cosine-lit
        load_color(k);
        fastpoly(count, points);
        break;
    }
}

void user_box(int x1, int y1, int x2, int y2, int color)
{
    x1 = clamp(x1, 0, 319);
    x2 = clamp(x2, 0, 319);
    y1 = clamp(y1, 0, 199);
    y2 = clamp(y2, 0, 199);
    // A box turned inside out is empty (its triangles would have the other
    // winding, of which the top row could still show a pixel).
    if (x1 >= x2 || y1 >= y2) return;
    setup_hdwe(0);
    load_color(color);
    fastri(x1, y1, x1, y2, x2, y1);
    fastri(x2, y2, x2, y1, x1, y2);
    reset_hdwe();
}

void vgabox(int x1, int y1, int x2, int y2, int color)
{
    setup_hdwe(0);
    vgaline(x1, y1, x2, y1, color);
    vgaline(x2, y1, x2, y2, color);
    vgaline(x2, y2, x1, y2, color);
    vgaline(x1, y2, x1, y1, color);
    reset_hdwe();
}

void user_text(int x, int y, int color, const char* text) { printxyc(x, y, color, text); }
