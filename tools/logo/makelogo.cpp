// makelogo: draws the 320x30 logo strip that the viewer shows over its
// backdrop, with the display's own primitives on page 3 of the emulated PC,
// and saves that page as a PCX file (the rest of the page stays black).
//
// usage: makelogo out.pcx  (run headless: DESKVR_VIDEO=headless)
//
// The strip is drawn for the viewer's palette: entry 16 * hue + level holds
// hue 1..15 at brightness level 0..15, entries 0..15 the standard colours.
// The same palette is loaded here so that the file's palette block shows
// the strip as the viewer will.
#include <array>
#include <cstdio>

#include "demo/render/fmpmaskx.h"
#include "demo/render/fmultpx.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/pcxmodey.h"
#include "demo/render/render.h"
#include "demo/render/vgaxline.h"
#include "pc/pc.h"
#include "pc/usage.h"

namespace {

constexpr int logo_page = 3;

constexpr int hue(int h, int level) { return 16 * h + level; }
constexpr int blue = 11, yellow = 6, green = 8, white = 15, cyan = 10;

void load_viewer_palette()
{
    constexpr std::array<std::array<int, 3>, 16> hues = {{{0, 0, 0},
                                                           {63, 0, 0},
                                                           {63, 31, 0},
                                                           {63, 31, 31},
                                                           {63, 47, 31},
                                                           {63, 63, 31},
                                                           {63, 63, 0},
                                                           {0, 63, 31},
                                                           {0, 63, 0},
                                                           {0, 63, 47},
                                                           {0, 47, 63},
                                                           {0, 0, 63},
                                                           {63, 0, 63},
                                                           {63, 0, 47},
                                                           {32, 32, 32},
                                                           {63, 63, 63}}};
    constexpr std::array<float, 16> brightness = {0.08f, 0.13f, 0.16f, 0.20f, 0.24f, 0.28f, 0.33f, 0.37f,
                                                  0.42f, 0.48f, 0.54f, 0.61f, 0.69f, 0.79f, 0.89f, 1.0f};
    for (int h = 1; h < 16; ++h)
        for (int j = 0; j < 16; ++j) {
            const float f = static_cast<float>((brightness[j] + 0.25f) / 1.27);
            pc::bios_set_dac(hue(h, j), static_cast<int>(hues[h][0] * f), static_cast<int>(hues[h][1] * f),
                             static_cast<int>(hues[h][2] * f));
        }
}

// A quadrilateral, counter-clockwise on the screen.
void quad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int color)
{
    const int pts[] = {x1, y1, x2, y2, x3, y3, x4, y4};
    load_color(color);
    fastpoly(4, pts);
}

// A character of the 8x8 font at three times its size, each dot a small
// metal square so that the brightness wave runs across the whole word.
void big_char(int x, int y, char ch, int metal, int shadow)
{
    const uint8_t* glyph = pc::bios_font8x8(static_cast<uint8_t>(ch));
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                if (!(glyph[r] & (0x80 >> c))) continue;
                const int px = x + 3 * c + (pass ? 0 : 2), py = y + 3 * r + (pass ? 0 : 2);
                const int pts[] = {px, py, px, py + 3, px + 2, py + 3, px + 2, py};
                if (pass) {
                    m_fastpoly(4, pts, metal, 0xFF, 0);
                } else {
                    load_color(shadow);
                    fastpoly(4, pts);
                }
            }
}

void draw_logo()
{
    set_drawpage(logo_page);
    clr_page(logo_page, 0);

    // Sky: blue bands growing darker downwards, like the viewer's backdrop.
    for (int y = 0; y < 27; ++y) clr_block(0, y, 319, y, logo_page, hue(blue, 11 - y * 10 / 26));
    // A rainbow band along the bottom, in slanted segments.
    setup_hdwe(0);
    constexpr int bands = 13;
    for (int k = 0; k < bands; ++k) {
        const int xa = k * 320 / bands, xb = (k + 1) * 320 / bands;
        quad(xa + 3, 27, xa, 30, xb < 319 ? xb : 319, 30, xb + 3 < 319 ? xb + 3 : 319, 27, hue(k + 1, 13));
    }
    reset_hdwe();
    clr_block(0, 26, 319, 26, logo_page, hue(white, 15));
    setup_hdwe(0);

    // The name: gold metal letters with a shadow.
    const char* name = "deskvr";
    for (int i = 0; name[i]; ++i) big_char(8 + 20 * i - 3, 3, name[i], hue(yellow, 1), 0);

    // A lit cube: three faces at three brightness levels.
    quad(291, 2, 278, 8, 291, 14, 304, 8, hue(green, 15));    // top
    quad(278, 8, 278, 20, 291, 26, 291, 14, hue(green, 10));  // left
    quad(304, 8, 291, 14, 291, 26, 304, 20, hue(green, 5));   // right
    vgaline(291, 14, 291, 25, hue(green, 2));
    vgaline(278, 8, 291, 14, hue(green, 2));
    vgaline(291, 14, 304, 8, hue(green, 2));
    reset_hdwe();

    user_text(142, 6, hue(white, 15), "desktop");
    user_text(142, 16, hue(cyan, 15), "virtual reality");
    set_drawpage(0);
}

}  // namespace

int main(int argc, char** argv)
{
    pc::answer_help(argc, argv, "makelogo",
                    "Usage: makelogo out.pcx\n"
                    "Draws the viewer's logo strip (the picture demo shows from logo.pcx) and writes it as PCX.\n"
                    "  --help, --version\n");
    if (argc != 2) {
        std::fprintf(stderr, "usage: makelogo out.pcx\n");
        return 2;
    }
    if (enter_graphics() != 0) {
        std::fprintf(stderr, "Could not enter graphics mode\n");
        return 1;
    }
    load_viewer_palette();
    draw_logo();
    set_vidpage(logo_page, 0);

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        exit_graphics();
        std::fprintf(stderr, "Could not create '%s'\n", argv[1]);
        return 1;
    }
    const int saved = save_pcx(f, logo_page);
    const bool closed = std::fclose(f) == 0;
    exit_graphics();
    if (saved != 0 || !closed) {
        std::fprintf(stderr, "Could not write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
