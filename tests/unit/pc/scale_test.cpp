// The window's own scaling: whole factors are whole pixels, a sharp fit
// blends only where one whole pixel meets the next, nearest never blends,
// smooth blends between every pair.
#include <gtest/gtest.h>

#include <vector>

#include "pc/host/scale.h"

namespace {

using Filter = pc::Scaler::Filter;

// A 2x2 picture of four colours, scaled; the result row by row.
std::vector<uint32_t> scaled(int out_w, int out_h, int whole, Filter filter)
{
    const uint32_t source[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    pc::Scaler s;
    s.set(2, 2, out_w, out_h, whole, filter);
    std::vector<uint32_t> out(static_cast<size_t>(out_w) * out_h, 0xDEADBEEF);
    s.scale(source, 2, out.data(), out_w);
    return out;
}

TEST(Scaler, AWholeFactorMakesEachPixelABlockWithAnyFilter)
{
    for (Filter f : {Filter::sharp, Filter::nearest}) {
        const std::vector<uint32_t> out = scaled(6, 6, 3, f);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(out[y * 6 + x], (std::vector<uint32_t>{0x000000, 0xFF0000, 0x00FF00, 0x0000FF}[(y / 3) * 2 + x / 3]))
                    << x << "," << y;
    }
}

TEST(Scaler, SharpBlendsOnlyWhereTwoWholePixelsMeet)
{
    // 2 -> 5 columns after whole pixels of 2: 4 made-up columns fitted to
    // 5; the first of the 4 rows.
    const std::vector<uint32_t> out = scaled(5, 4, 2, Filter::sharp);
    EXPECT_EQ(out[0], 0x000000u);
    EXPECT_EQ(out[1], 0x000000u);
    EXPECT_EQ(out[3], 0xFF0000u);
    EXPECT_EQ(out[4], 0xFF0000u);
    // The middle column lies on the seam: half of each.
    EXPECT_EQ(out[2], 0x7F0000u);
}

TEST(Scaler, NearestNeverBlendsAndSmoothBlendsBetweenNeighbours)
{
    const std::vector<uint32_t> nearest = scaled(5, 7, 1, Filter::nearest);
    for (uint32_t c : nearest)
        EXPECT_TRUE(c == 0x000000u || c == 0xFF0000u || c == 0x00FF00u || c == 0x0000FFu) << std::hex << c;
    // The first of two rows.
    const std::vector<uint32_t> smooth = scaled(4, 2, 1, Filter::smooth);
    EXPECT_EQ(smooth[0], 0x000000u);
    EXPECT_EQ(smooth[3], 0xFF0000u);
    // Between the two: a quarter, three quarters of the way.
    EXPECT_EQ(smooth[1], 0x3F0000u);
    EXPECT_EQ(smooth[2], 0xBF0000u);
}

TEST(Scaler, RowsBlendTheirColumnsTheSameWay)
{
    const std::vector<uint32_t> out = scaled(2, 4, 1, Filter::smooth);
    // The first column's black above green.
    EXPECT_EQ(out[0], 0x000000u);
    EXPECT_EQ(out[2], 0x003F00u);
    EXPECT_EQ(out[4], 0x00BF00u);
    EXPECT_EQ(out[6], 0x00FF00u);
}

}  // namespace
