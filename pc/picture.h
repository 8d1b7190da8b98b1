// What the monitor shows: an indexed picture with the DAC palette behind it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;          // width * height palette indices, row by row
    std::array<uint8_t, 768> palette{};   // DAC entries, red/green/blue, 0..63 each
    bool graphics = false;                // false in text mode: nothing to show

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A DAC entry's six bits widened to eight, as every host shows them: 63
// becomes 255, 0 stays 0.
inline uint8_t dac_eight(uint8_t six)
{
    six &= 63;
    return static_cast<uint8_t>((six << 2) | (six >> 4));
}

}  // namespace pc
