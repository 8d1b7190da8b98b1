// The colour model.
#include "demo/render/color256.h"

#include <array>

#include "demo/render/pipeline.h"
#include "pc/pc.h"

namespace {

struct RGB {
    int r, g, b;
};

// Each hue's full colour in DAC units, hues 1..15.
constexpr std::array<RGB, 15> hues = {{
    {63, 0, 0},   {63, 31, 0},  {63, 31, 31}, {63, 47, 31}, {63, 63, 31},
    {63, 63, 0},  {0, 63, 31},  {0, 63, 0},   {0, 63, 47},  {0, 47, 63},
    {0, 0, 63},   {63, 0, 63},  {63, 0, 47},  {32, 32, 32}, {63, 63, 63},
}};

// Brightness of the 16 levels, lifted so that even the darkest level keeps
// about a quarter of the hue.
constexpr std::array<float, 16> levels = {0.08f, 0.13f, 0.16f, 0.20f, 0.24f, 0.28f, 0.33f, 0.37f,
                                          0.42f, 0.48f, 0.54f, 0.61f, 0.69f, 0.79f, 0.89f, 1.0f};

float lifted(int level) { return static_cast<float>((levels[level] + 0.25f) / 1.27); }

}  // namespace

void hue_level_rgb(int hue, int level, int* r, int* g, int* b)
{
    const RGB& c = hues[hue - 1];
    const float f = lifted(level);
    *r = static_cast<int>(c.r * f);
    *g = static_cast<int>(c.g * f);
    *b = static_cast<int>(c.b * f);
}

int set_colors()
{
    for (int h = 1; h <= 15; ++h) {
        for (int j = 0; j < 16; ++j) {
            int red, green, blue;
            hue_level_rgb(h, j, &red, &green, &blue);
            pc::Regs r;
            r.ax = 0x1010;
            r.bx = static_cast<uint16_t>(16 * h + j);
            r.dx = static_cast<uint16_t>(red << 8);
            r.cx = static_cast<uint16_t>((green << 8) | blue);
            pc::int86(0x10, r);
        }
    }
    return 0;
}

int reset_colors() { return 0; }
