// The video BIOS's 8x8 character font, drawn for this project: 256
// characters of 8 rows each, top row first, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace pc {

extern const uint8_t font8x8[256 * 8];

}  // namespace pc
