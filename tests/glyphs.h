// Reading panel text back off the screen in tests: the character whose 8x8
// glyph in the BIOS font has the given rows (top row in the high byte).
#pragma once

#include <cstdint>
#include <map>

#include "pc/pc.h"

namespace test_glyphs {

// The character, or `unknown` when no character has that glyph.
inline char char_of(uint64_t rows, char unknown)
{
    static const std::map<uint64_t, char> glyphs = [] {
        std::map<uint64_t, char> m;
        for (int c = 32; c < 127; ++c) {
            const uint8_t* g = pc::bios_font8x8(static_cast<uint8_t>(c));
            uint64_t key = 0;
            for (int r = 0; r < 8; ++r) key = key << 8 | g[r];
            m.emplace(key, static_cast<char>(c));
        }
        return m;
    }();
    const auto it = glyphs.find(rows);
    return it == glyphs.end() ? unknown : it->second;
}

}  // namespace test_glyphs
