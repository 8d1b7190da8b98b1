// Pictures as the canvas takes them: four bytes a pixel, red green blue and
// an opaque alpha, the DAC's six bits widened as every host widens them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/host/rgb_picture.h"
#include "pc/picture.h"

namespace pc {

inline void picture_rgba(const Picture& p, std::vector<uint8_t>* out)
{
    auto eight = [](uint8_t six) { return static_cast<uint8_t>((six << 2) | (six >> 4)); };
    out->resize(static_cast<size_t>(p.width) * p.height * 4);
    uint8_t* o = out->data();
    for (size_t i = 0, n = static_cast<size_t>(p.width) * p.height; i < n; ++i, o += 4) {
        const uint8_t* c = &p.palette[p.pixels[i] * 3u];
        o[0] = eight(c[0]);
        o[1] = eight(c[1]);
        o[2] = eight(c[2]);
        o[3] = 255;
    }
}

inline void rgb_rgba(const RgbPicture& p, std::vector<uint8_t>* out)
{
    out->resize(static_cast<size_t>(p.width) * p.height * 4);
    uint8_t* o = out->data();
    for (size_t i = 0, n = static_cast<size_t>(p.width) * p.height; i < n; ++i, o += 4) {
        std::memcpy(o, &p.rgb[i * 3], 3);
        o[3] = 255;
    }
}

}  // namespace pc
