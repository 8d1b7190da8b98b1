// A picture in true colour, as the host composes it from what the monitor
// showed (stereo pairs); eight bits per channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3: red, green, blue, row by row
    // The picture's shape on a screen: a 320x200 eye picture is 4:3, two
    // of them side by side 8:3.
    int aspect_w = 4, aspect_h = 3;
    // Columns of the PC's screen that a pointer across the picture maps to,
    // repeating (a side-by-side pair points into the same screen twice).
    int pointer_width = 0;

    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

}  // namespace pc
