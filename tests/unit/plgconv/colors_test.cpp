// Colours to colour words and back.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/render/color256.h"
#include "pc/vga.h"
#include "tools/plgconv/colors.h"

namespace {

using plgconv::RGB;

// Checks the mapping between RGB colours, with components from 0 to 1, and 16-bit colour words in
// both directions. Colours built from the hue rows must get a word that shows them, plain colours
// must land on known hues, and words 0 to 15 must give back the first sixteen entries of the
// default palette. Palette levels run from 0 to 63, so the tests divide by 63 on the way in and
// multiply by 63 on the way back.
TEST(Colors, EveryPaletteColourMapsToAWordThatShowsIt)
{
    for (uint16_t surface : {SURFACE_ABSOLUTE, SURFACE_COSINE, SURFACE_METAL, SURFACE_GLASS})
        for (int hue = 1; hue <= 15; ++hue)
            for (int shade = 0; shade < 16; ++shade) {
                int r, g, b;
                hue_level_rgb(hue, shade, &r, &g, &b);
                const RGB c{r / 63.0, g / 63.0, b / 63.0};
                const uint16_t word = plgconv::nearest_color(c, surface);
                EXPECT_EQ(word & SURFACE_MASK, surface);
                EXPECT_TRUE(plgconv::shows_as(c, word)) << hue << " " << shade << " got " << std::hex << word;
            }
}

TEST(Colors, PlainColoursGoToTheirHuesAtFullShade)
{
    struct Case {
        RGB c;
        int hue;
    } cases[] = {{{1, 0, 0}, 1}, {{0, 1, 0}, 8}, {{0, 0, 1}, 11}, {{1, 0, 1}, 12}, {{1, 1, 1}, 15}, {{1, 1, 0}, 6}};
    for (const Case& k : cases) {
        const uint16_t w = plgconv::nearest_color(k.c, SURFACE_COSINE);
        EXPECT_EQ((w >> 8) & 15, k.hue) << std::hex << w;
        EXPECT_EQ(w & 0xFF, 0xFF) << std::hex << w;
    }
    // Out-of-range and NaN components are clamped, never a crash or a wrong hue row.
    const uint16_t odd = plgconv::nearest_color({2.0, -1.0, std::nan("")}, SURFACE_ABSOLUTE);
    // Hue 1 is red: 2.0 counts as 1, and both -1.0 and NaN count as 0. A NaN taken as full blue
    // would give magenta, hue 12.
    EXPECT_EQ((odd >> 8) & 15, 1);
}

TEST(Colors, AbsoluteIndicesShowTheModesStandardColours)
{
    const auto& palette = pc::default_palette();
    for (int i = 0; i < 16; ++i) {
        const RGB c = plgconv::word_rgb(static_cast<uint16_t>(i));
        // Adding 0.5 rounds to the nearest level, so a 42 that comes back as 41.9999 is not cut
        // down to 41.
        EXPECT_EQ(static_cast<int>(c.r * 63 + 0.5), palette[3 * i]) << i;
        EXPECT_EQ(static_cast<int>(c.g * 63 + 0.5), palette[3 * i + 1]) << i;
        EXPECT_EQ(static_cast<int>(c.b * 63 + 0.5), palette[3 * i + 2]) << i;
    }
    // Indices above 15 are hue rows: 0x12 is hue 1 at level 2.
    int r, g, b;
    hue_level_rgb(1, 2, &r, &g, &b);
    EXPECT_TRUE(plgconv::shows_as({r / 63.0, g / 63.0, b / 63.0}, 0x0012));
}

}  // namespace
