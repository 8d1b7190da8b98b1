// Rows of one polygon stored from the VGA's latches (write mode 1) in one
// pass, as a filler would store them piece by piece with the map mask set
// before each: every pixel of a row's columns, whatever the partial bytes at
// its ends. Handed out by pc::vram_latch_rows, which says when it may be used.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class LatchRows {
public:
    // Columns xl..xr (0 <= xl <= xr) of the row whose first byte is at `at`:
    // pixel x in byte at + x / 4, plane x & 3; offsets wrap inside the window.
    void row(uint16_t at, int xl, int xr) const { rows(at, xl, xr, 1, 0); }
    // The same columns of `rows` rows, `stride` bytes apart.
    void rows(uint16_t at, int xl, int xr, int rows, uint16_t stride) const
    {
        // Locals: a store through the words must not be taken to change them.
        uint32_t* const words = words_;
        const uint32_t latch = latch_;
        const int bl = xl >> 2, br = xr >> 2;
        if (at + uint64_t{stride} * static_cast<uint32_t>(rows - 1) + static_cast<uint32_t>(br) >= 65536) {
            for (int r = 0; r < rows; ++r, at = static_cast<uint16_t>(at + stride))
                for (int b = bl; b <= br; ++b) {
                    const uint32_t keep = (b == bl ? keep_from[xl & 3] : 0) | (b == br ? keep_to[xr & 3] : 0);
                    uint32_t& w = words[static_cast<uint16_t>(at + b)];
                    w = (w & keep) | (latch & ~keep);
                }
            return;
        }
        uint32_t* w = words + at + bl;
        if (bl == br) {
            const uint32_t keep = keep_from[xl & 3] | keep_to[xr & 3], put = latch & ~keep;
            for (int r = 0; r < rows; ++r, w += stride) *w = (*w & keep) | put;
            return;
        }
        const uint32_t lkeep = keep_from[xl & 3], lput = latch & ~lkeep;
        const uint32_t rkeep = keep_to[xr & 3], rput = latch & ~rkeep;
        const int n = br - bl;
        for (int r = 0; r < rows; ++r, w += stride) {
            w[0] = (w[0] & lkeep) | lput;
            for (int i = 1; i < n; ++i) w[i] = latch;
            w[n] = (w[n] & rkeep) | rput;
        }
    }

private:
    friend class Bus;
    // The bytes a partial byte keeps (0xFF for each plane it leaves alone):
    // from pixel phase p to the end of the byte, and from its start to p.
    static constexpr std::array<uint32_t, 4> keep_from = {0x00000000u, 0x000000FFu, 0x0000FFFFu, 0x00FFFFFFu};
    static constexpr std::array<uint32_t, 4> keep_to = {0xFFFFFF00u, 0xFFFF0000u, 0xFF000000u, 0x00000000u};
    uint32_t* words_ = nullptr;  // video memory, a word per offset, plane p in byte p
    uint32_t latch_ = 0;
};

}  // namespace pc
