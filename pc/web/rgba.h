// Pictures as the canvas takes them: four bytes a pixel, red green blue and
// an opaque alpha, the DAC's six bits widened as every host widens them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/host/rgb_picture.h"
#include "pc/picture.h"

namespace pc {

// The palette as the canvas's pixels, four bytes each in memory order.
inline void palette_rgba(const std::array<uint8_t, 768>& palette, std::array<uint32_t, 256>* out)
{
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t c[4] = {dac_eight(palette[i * 3]), dac_eight(palette[i * 3 + 1]), dac_eight(palette[i * 3 + 2]),
                              255};
        std::memcpy(&(*out)[i], c, 4);
    }
}

// Pixels `x0` up to `x1` of row `y` of the picture into their place in
// `out` (width * height * 4 bytes), through the palette_rgba() of its palette.
inline void picture_row_rgba(const Picture& p, const std::array<uint32_t, 256>& colours, int y, int x0, int x1,
                             std::vector<uint8_t>* out)
{
    const size_t row = static_cast<size_t>(y) * p.width;
    uint8_t* o = out->data() + (row + x0) * 4;
    for (size_t i = row + x0, end = row + x1; i < end; ++i, o += 4) std::memcpy(o, &colours[p.pixels[i]], 4);
}

inline void rgb_row_rgba(const RgbPicture& p, int y, int x0, int x1, std::vector<uint8_t>* out)
{
    const size_t row = static_cast<size_t>(y) * p.width;
    uint8_t* o = out->data() + (row + x0) * 4;
    for (size_t i = row + x0, end = row + x1; i < end; ++i, o += 4) {
        std::memcpy(o, &p.rgb[i * 3], 3);
        o[3] = 255;
    }
}

}  // namespace pc
