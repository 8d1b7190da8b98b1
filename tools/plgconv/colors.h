// Colours of other formats to colour words of the colour model and back:
// 15 hues in 16 shades, and the four surface types.
#pragma once

#include <cstdint>

namespace plgconv {

struct RGB {
    double r = 0, g = 0, b = 0;  // 0..1
};

// The colour word of the palette entry nearest to c: hue 1..15, shade
// 0..15 as the value's upper nibble (value = 17 * shade), and the surface.
uint16_t nearest_color(RGB c, uint16_t surface);
// The colour a word shows on an absolute surface (hue 0: the palette index
// itself, entries 0..15 the video mode's standard colours).
RGB word_rgb(uint16_t word);
// Whether c is the colour word shows, to within rounding of the DAC's 6 bits.
bool shows_as(RGB c, uint16_t word);

}  // namespace plgconv
