// Nearest colours of the palette.
#include "tools/plgconv/colors.h"

#include <array>
#include <cmath>

#include "demo/render/color256.h"

namespace plgconv {

namespace {

// The standard colours of palette entries 0..15 after a mode set, in DAC units.
constexpr std::array<std::array<int, 3>, 16> standard = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

RGB dac(int r, int g, int b) { return {r / 63.0, g / 63.0, b / 63.0}; }

// The 256 palette entries as set_colors and the video mode leave them.
const std::array<RGB, 256>& palette()
{
    static const std::array<RGB, 256> entries = [] {
        std::array<RGB, 256> p{};
        for (int i = 0; i < 16; ++i) p[i] = dac(standard[i][0], standard[i][1], standard[i][2]);
        for (int i = 16; i < 256; ++i) {
            int r, g, b;
            hue_level_rgb(i >> 4, i & 15, &r, &g, &b);
            p[i] = dac(r, g, b);
        }
        return p;
    }();
    return entries;
}

RGB entry_rgb(int index) { return palette()[index]; }

// Weighted distance, closer to how far apart colours look than plain RGB.
double distance(RGB a, RGB b)
{
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

double clamp01(double v) { return std::isfinite(v) ? (v < 0 ? 0 : v > 1 ? 1 : v) : 0; }

}  // namespace

uint16_t nearest_color(RGB c, uint16_t surface)
{
    c = {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
    int best = 16;
    double best_d = 1e30;
    for (int index = 16; index < 256; ++index) {
        const double d = distance(c, entry_rgb(index));
        if (d < best_d) {
            best_d = d;
            best = index;
        }
    }
    const int hue = best >> 4, shade = best & 15;
    return static_cast<uint16_t>((surface & SURFACE_MASK) | (hue << 8) | (17 * shade));
}

RGB word_rgb(uint16_t word)
{
    const int hue = (word >> 8) & 15, value = word & 0xFF;
    return entry_rgb(hue ? 16 * hue + (value >> 4) : value);
}

bool shows_as(RGB c, uint16_t word)
{
    const RGB w = word_rgb(word);
    const double half = 0.5 / 63;
    return std::fabs(c.r - w.r) < half && std::fabs(c.g - w.g) < half && std::fabs(c.b - w.b) < half;
}

}  // namespace plgconv
