#include "pc/font8x8.h"

namespace pc {

// Placeholder until the glyphs are drawn: every character blank.
const uint8_t font8x8[256 * 8] = {};

}  // namespace pc
