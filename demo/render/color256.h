// The colour model: the palette of 15 hues in 16 brightness levels, and the
// displayed colour of a polygon from its colour word and the light.
//
// Colour word: bits 0-7 value (the palette index itself when the hue is 0),
// bits 8-11 hue, bits 12-13 surface (0 absolute, 1 cosine-lit, 2 metal,
// 3 glass), bit 14 carried through, bit 15 highlighted.
#pragma once

#include <cstdint>

#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"

constexpr uint16_t SURFACE_MASK = 0x3000;
constexpr uint16_t SURFACE_ABSOLUTE = 0x0000;
constexpr uint16_t SURFACE_COSINE = 0x1000;
constexpr uint16_t SURFACE_METAL = 0x2000;
constexpr uint16_t SURFACE_GLASS = 0x3000;

// Programs palette entries 16..255: entry 16 * h + j is hue h at level j.
// Entries 0..15 keep the mode's colours. Returns 0.
int set_colors();
// The DAC colour (0..63 each) that set_colors gives palette entry
// 16 * hue + level, for hue 1..15 and level 0..15.
void hue_level_rgb(int hue, int level, int* r, int* g, int* b);
// Returns 0; the palette goes with the mode.
int reset_colors();
// The displayed colour: bits 12-15 of the word kept; for absolute and
// cosine-lit surfaces the palette index in bits 0-7, for metal and glass the
// hue row in bits 4-7 and the phase of the brightness wave in bits 0-3 and 8.
// The depth is not used. Inline: the pipeline asks it for every polygon.
inline int user_poly_color(const POLYGON* p, uint16_t color, int32_t)
{
    const int top = color & 0xF000;
    const int value = color & 0xFF;
    const int hue16 = (color & 0x0F00) >> 4;
    switch (color & SURFACE_MASK) {
    case SURFACE_ABSOLUTE:
        return hue16 ? top | hue16 | (value >> 4) : top | value;
    case SURFACE_COSINE: {
        const int k = poly_cosine(p);
        int level = ((value >> 1) * (k + 200)) / 2592;
        if (level < 1) return top;
        if (level > 15) level = 15;
        return top | hue16 | level;
    }
    default: {  // metal and glass: the light shifts the phase of the wave
        const int k = poly_cosine(p);
        const int phase = ((value - (k >> 1)) >> 3) & 31;
        return top | hue16 | (phase & 15) | (phase >= 16 ? 0x100 : 0);
    }
    }
}

