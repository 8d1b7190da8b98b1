// The colour model: the palette of hues and levels, and the displayed colour
// of absolute, cosine-lit, metal and glass polygons.
#include <gtest/gtest.h>

#include <cstdlib>

#include "demo/render/color256.h"
#include "demo/render/pipeline.h"
#include "demo/world/mathinit.h"
#include "pc/pc.h"
#include "vga_probe.h"

namespace {

struct Dac {
    int r, g, b;
    bool operator==(const Dac&) const = default;
};

Dac dac(int i)
{
    Dac d{};
    pc::bios_get_dac(i, &d.r, &d.g, &d.b);
    return d;
}

std::ostream& operator<<(std::ostream& o, const Dac& d) { return o << d.r << "," << d.g << "," << d.b; }

using Palette = Display;

TEST_F(Palette, HuesInSixteenLevelsAboveTheModesColours)
{
    const Dac standard_blue = dac(1);
    const Dac standard_white = dac(15);
    const struct {
        int index;
        Dac want;
    } cases[] = {
        {16, {16, 0, 0}},      // hue 1, darkest
        {31, {62, 0, 0}},      // hue 1, brightest
        {39, {30, 15, 0}},     // hue 2, level 7: 0.37 lifted to 0.488
        {16 * 14, {8, 8, 8}},  // hue 14 (32, 32, 32), darkest
        {0xBF, {0, 0, 62}},    // hue 11, brightest
        {255, {62, 62, 62}},
    };
    for (int pass = 0; pass < 2; ++pass) {  // entering graphics again gives the same palette
        for (const auto& c : cases) EXPECT_EQ(dac(c.index), c.want) << c.index << " pass " << pass;
        EXPECT_EQ(dac(1), standard_blue);
        EXPECT_EQ(dac(15), standard_white);
        ASSERT_EQ(enter_graphics(), 0);
    }
    EXPECT_EQ(reset_colors(), 0);
    EXPECT_EQ(dac(255), (Dac{62, 62, 62}));
}

// Polygons whose light cosine is a chosen value: the light straight in front
// of a polygon at the origin whose normal is scaled to give k.
class Shading : public ::testing::Test {
protected:
    void SetUp() override
    {
        setup_render();
        obj = new_obj(3, 1, "lit");
        add_vertex(obj, 0, 0, 0);
        add_vertex(obj, 40, 0, 0);
        add_vertex(obj, 0, 40, 0);
        poly = add_poly(obj, 0, 3);
        for (int k = 0; k < 3; ++k) add_point(obj, poly, k);
        compute_obj(obj);
        // The frame's light at (0, 0, -200), taken by poly_cosine.
        VIEW v{};
        v.light_z = -200;
        v.right = 319;
        v.bottom = 200;
        v.zoom = 9 << 16;
        v.aspect = 0xCCCC;
        v.hither = 1;
        v.yon = 100000;
        compute_view_factors(&v);
        OBJLIST empty{};
        render(&empty, &v);
    }
    void TearDown() override
    {
        delete_obj(obj);
        reset_render();
    }

    // Sets the normal so that poly_cosine gives k (the direction to the
    // light is (0, 0, -200): dot = -nz * 200 / 65536, divided by its length).
    void cosine(int k)
    {
        const int64_t s = sqrtable[(200 * 200) >> 8];
        poly->nx = poly->ny = 0;
        poly->nz = static_cast<int32_t>(-(k * s + (k < 0 ? -s / 2 : s / 2)) * 65536 / 200);
        ASSERT_EQ(poly_cosine(poly), k);
    }

    OBJECT* obj = nullptr;
    POLYGON* poly = nullptr;
};

TEST_F(Shading, AbsoluteColours)
{
    EXPECT_EQ(user_poly_color(poly, 0x0123, 0), 0x12);  // hue 1, level 2: entry 18
    EXPECT_EQ(user_poly_color(poly, 0x0007, 0), 7);
    EXPECT_EQ(user_poly_color(poly, 0xC5F0, 0), 0xC05F);  // bits 14 and 15 carried
}

TEST_F(Shading, CosineLitLevels)
{
    const struct {
        uint16_t word;
        int k;
        int want;
    } cases[] = {
        {0x91FF, 128, 0x901F},   // facing the light, highlighted
        {0x11FF, 0, 0x1019},     // edge-on: level 9
        {0x11FF, -128, 0x1013},  // facing away: level 3
        {0x1514, -128, 0x1000},  // value 20 facing away: level 0, black, hue dropped
        {0x10FF, 100, 0x100E},   // hue 0: palette entries 0..15
        {0x10FF, -128, 0x1003},
        {0x1590, 15, 0x1055},    // 72 * 215 / 2592 = 5.97
        {0x1590, 16, 0x1056},    // 72 * 216 / 2592 = 6 exactly
    };
    for (const auto& c : cases) {
        cosine(c.k);
        EXPECT_EQ(user_poly_color(poly, c.word, 12345), c.want) << std::hex << c.word << " k " << std::dec << c.k;
    }
}

TEST_F(Shading, MetalAndGlassPhases)
{
    const struct {
        uint16_t word;
        int k;
        int want;
    } cases[] = {
        {0x2080, 100, 0x2009},   // phase 9
        {0x2080, -100, 0x2106},  // phase 22: 6 and bit 8
        {0x3A80, 100, 0x30A9},   // glass, hue 10
        {0x2A00, 127, 0x21A8},   // value 0: (0 - 63) >> 3 wraps to phase 24
        {0x206D, -101, 0x2104},  // -101 >> 1 is -51: (109 + 51) >> 3 = 20
    };
    for (const auto& c : cases) {
        cosine(c.k);
        EXPECT_EQ(user_poly_color(poly, c.word, 0), c.want) << std::hex << c.word << " k " << std::dec << c.k;
    }
}

}  // namespace
