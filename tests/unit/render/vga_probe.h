// Looking at the unchained display the way the VGA model holds it: pixels
// in the planes, pages as arrays, the colour strip.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "demo/render/fx3dkit.h"
#include "demo/render/render.h"
#include "pc/machine.h"

inline pc::Vga& vga() { return pc::Machine::get().vga(); }

inline uint8_t pixel(int page, int x, int y)
{
    return vga().plane(x & 3, static_cast<uint16_t>(16000 * page + 80 * y + x / 4));
}

// The 64000 pixels of a page, row by row.
inline std::vector<uint8_t> page_pixels(int page)
{
    std::vector<uint8_t> p(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) p[y * 320 + x] = pixel(page, x, y);
    return p;
}

// The columns of a row that hold the colour.
inline std::vector<int> columns_with(int page, int y, uint8_t color)
{
    std::vector<int> xs;
    for (int x = 0; x < 320; ++x)
        if (pixel(page, x, y) == color) xs.push_back(x);
    return xs;
}

inline std::vector<int> range(int first, int last)
{
    std::vector<int> v;
    for (int x = first; x <= last; ++x) v.push_back(x);
    return v;
}

inline bool strip_intact()
{
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 256; ++c)
            if (vga().plane(p, static_cast<uint16_t>(0xFF00 + c)) != c) return false;
    return true;
}

// Each test starts in the display mode with every page cleared.
class Display : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(enter_graphics(), 0);
        wireframe = 0;
    }
};
