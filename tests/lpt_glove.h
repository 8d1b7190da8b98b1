// Reading the simulated Power Glove on the printer port in tests: one byte,
// bit by bit: a latch pulse, then the data line (status bit 0x10) before
// each clock pulse.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace test_lpt_glove {

inline uint8_t read_byte()
{
    auto out = [](uint8_t v) { pc::out8(0x378, v); };
    out(1);
    out(3);
    out(1);
    uint8_t b = 0;
    for (int i = 0; i < 8; ++i) {
        if (pc::in8(0x379) & 0x10) b = static_cast<uint8_t>(b | (0x80 >> i));
        if (i < 7) {
            out(0);
            out(1);
        }
    }
    return b;
}

}  // namespace test_lpt_glove
