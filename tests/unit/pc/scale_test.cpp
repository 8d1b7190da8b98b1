// The window's own scaling: whole factors are whole pixels, a sharp fit
// blends only where one whole pixel meets the next, nearest never blends,
// smooth blends between every pair, across and down alike.
#include <gtest/gtest.h>

#include <vector>

#include "pc/host/scale.h"

namespace {

using Filter = pc::Scaler::Filter;

const std::vector<uint32_t> four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 2x2, row by row

// The 2x2 picture scaled; the result row by row.
std::vector<uint32_t> scaled(int out_w, int out_h, int whole, Filter filter)
{
    pc::Scaler s;
    s.set(2, 2, out_w, out_h, whole, filter);
    std::vector<uint32_t> out(static_cast<size_t>(out_w) * out_h, 0xDEADBEEF);
    s.scale(four.data(), 2, out.data(), out_w);
    return out;
}

TEST(Scaler, AWholeFactorMakesEachPixelABlockWithAnyFilter)
{
    for (Filter f : {Filter::sharp, Filter::nearest}) {
        const std::vector<uint32_t> out = scaled(6, 6, 3, f);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(out[y * 6 + x], four[(y / 3) * 2 + x / 3]) << x << "," << y;
    }
}

struct Case {
    const char* what;
    int out_w, out_h, whole;
    Filter filter;
    std::vector<int> at;            // output pixels, row by row
    std::vector<uint32_t> colours;  // what they are
};

TEST(Scaler, BlendsWhereItsFilterSays)
{
    const Case cases[] = {
        // 2 -> 5 columns after whole pixels of 2: only the seam blends.
        {"sharp across", 5, 2, 2, Filter::sharp, {0, 1, 2, 3, 4}, {0x000000, 0x000000, 0x7F0000, 0xFF0000, 0xFF0000}},
        {"nearest across", 5, 2, 1, Filter::nearest, {0, 1, 2, 3, 4}, {0x000000, 0x000000, 0xFF0000, 0xFF0000, 0xFF0000}},
        {"smooth across", 4, 2, 1, Filter::smooth, {0, 1, 2, 3}, {0x000000, 0x3F0000, 0xBF0000, 0xFF0000}},
        // The first column's black above green.
        {"smooth down", 2, 4, 1, Filter::smooth, {0, 2, 4, 6}, {0x000000, 0x003F00, 0x00BF00, 0x00FF00}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> out = scaled(c.out_w, c.out_h, c.whole, c.filter);
        for (size_t i = 0; i < c.at.size(); ++i) EXPECT_EQ(out[c.at[i]], c.colours[i]) << c.what << " at " << c.at[i];
    }
}

TEST(Scaler, ChangedSourceRowsNameTheWindowRowsTheyColour)
{
    pc::Scaler s;
    s.set(2, 2, 2, 5, 2, Filter::sharp);
    int first = 0, last = 0;
    s.rows_of(0, 0, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);  // the seam row takes from both
    s.rows_of(1, 1, &first, &last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
    s.rows_of(2, 1, &first, &last);
    EXPECT_LT(last, first);
}

}  // namespace
