// The BIOS 8x8 font: blank space, ink and distinct shapes for every printable
// character, glyphs drawn as designed, text cells that keep apart, and
// box-drawing lines that meet their neighbours at the cell edges.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/font8x8.h"
#include "pc/pc.h"

namespace {

// Checks the font table both as raw bytes and as single pixels. A glyph is eight bytes in a row,
// one for each pixel row from the top, with bit 7 as the leftmost column, so character ch begins
// at ch * 8. The pixel test is the base of the text pictures, which serve to compare glyphs and to
// show them when a test fails. The tests go from ink and distinct shapes to fixed glyphs, spacing
// and box-drawing joins, and end with the address that the BIOS call hands out.
bool pixel(unsigned ch, int row, int col)
{
    return (pc::font8x8[ch * 8 + static_cast<unsigned>(row)] & (0x80u >> col)) != 0;
}

// Looks at whole row bytes, since a glyph is empty exactly when all eight are 0; the first row
// with ink settles it.
bool blank(unsigned ch)
{
    for (int row = 0; row < 8; ++row)
        if (pc::font8x8[ch * 8 + static_cast<unsigned>(row)] != 0) return false;
    return true;
}

// One glyph as '#'/'.' rows, for comparing with expectations.
std::string picture(unsigned ch)
{
    // Each row ends with a newline, so a glyph becomes 72 characters and prints as a block in a
    // failure message.
    std::string s;
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) s += pixel(ch, row, col) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(Font8x8, SpaceAndNulAreBlank)
{
    EXPECT_TRUE(blank(' '));
    EXPECT_TRUE(blank(0));
}

TEST(Font8x8, EveryPrintableCharacterHasInk)
{
    // 33 to 126 are the printable ASCII codes after the space, which has to stay blank.
    for (unsigned ch = 33; ch <= 126; ++ch) EXPECT_FALSE(blank(ch)) << "char " << ch;
}

TEST(Font8x8, PrintableCharactersAreAllDistinct)
{
    // b starts above a, so each pair is compared once. The space takes part, so a glyph without
    // ink would fail here too.
    for (unsigned a = 32; a <= 126; ++a)
        for (unsigned b = a + 1; b <= 126; ++b)
            EXPECT_NE(picture(a), picture(b)) << "chars " << a << " and " << b;
}

TEST(Font8x8, GlyphsAreDrawnAsDesigned)
{
    struct Case {
        char ch;
        const char* rows;
    };
    const Case cases[] = {
        {'A', "...#....\n"
              "..#.#...\n"
              ".#...#..\n"
              ".#...#..\n"
              ".#####..\n"
              ".#...#..\n"
              ".#...#..\n"
              "........\n"},
        {'H', ".#...#..\n"
              ".#...#..\n"
              ".#...#..\n"
              ".#####..\n"
              ".#...#..\n"
              ".#...#..\n"
              ".#...#..\n"
              "........\n"},
        {'g', "........\n"
              "........\n"
              "..####..\n"
              ".#...#..\n"
              ".#...#..\n"
              "..####..\n"
              ".....#..\n"
              "..###...\n"},
    };
    // The step through unsigned char keeps a code above 127 from becoming a huge index where char
    // is signed.
    for (const Case& c : cases) EXPECT_EQ(picture(static_cast<unsigned char>(c.ch)), c.rows) << c.ch;
    // The byte layout itself: top row first, bit 7 the leftmost cell.
    EXPECT_EQ(pc::font8x8['H' * 8 + 3], 0x7C);
    // The top row of A is lit in column 3 only, and 0x80 >> 3 is 0x10.
    EXPECT_EQ(pc::font8x8['A' * 8 + 0], 0x10);
}

TEST(Font8x8, LettersAndDigitsKeepClearOfTheirNeighbours)
{
    // These letters must reach into row 7, and all other letters and digits must leave it empty,
    // so that text lines set directly below each other do not touch.
    const std::string descenders = "gjpqy";
    for (unsigned ch = 33; ch <= 126; ++ch) {
        const bool alnum = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        if (!alnum) continue;
        // Column 7 is the gap to the next character, as the cells stand side by side with no space
        // of their own.
        for (int row = 0; row < 8; ++row) EXPECT_FALSE(pixel(ch, row, 7)) << "char " << char(ch) << " row " << row;
        if (descenders.find(char(ch)) == std::string::npos)
            EXPECT_EQ(pc::font8x8[ch * 8 + 7], 0) << "char " << char(ch) << " uses the bottom row";
        else
            EXPECT_NE(pc::font8x8[ch * 8 + 7], 0) << "char " << char(ch) << " lacks its descender";
    }
}

// Which arms each box-drawing character has (0 none, 1 single, 2 double):
// a line leaving through an edge must hit it exactly where the neighbour's
// line arrives (column/row 3 for single, 2 and 4 for double).
TEST(Font8x8, BoxLinesMeetAtTheCellEdges)
{
    struct Box {
        uint8_t code;
        int up, down, left, right;
    };
    // For example 0xB5 has single arms up and down, which cross the top and bottom edges in column
    // 3, a double arm that crosses the left edge in rows 2 and 4, and nothing on the right edge.
    const Box boxes[] = {
        {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
        {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
        {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
        {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
        {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
        {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
        {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
        {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
        {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
        {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
    };
    // The cells an edge should have lit for each weight.
    auto lit = [](int weight, int i) { return weight == 1 ? i == 3 : weight == 2 ? (i == 2 || i == 4) : false; };
    for (const Box& b : boxes)
        for (int i = 0; i < 8; ++i) {
            // All eight places along an edge are compared, the dark ones too, so a stray pixel
            // fails just as a missing one does.
            EXPECT_EQ(pixel(b.code, 0, i), lit(b.up, i)) << "code " << int(b.code) << " top edge, column " << i;
            EXPECT_EQ(pixel(b.code, 7, i), lit(b.down, i)) << "code " << int(b.code) << " bottom edge, column " << i;
            EXPECT_EQ(pixel(b.code, i, 0), lit(b.left, i)) << "code " << int(b.code) << " left edge, row " << i;
            EXPECT_EQ(pixel(b.code, i, 7), lit(b.right, i)) << "code " << int(b.code) << " right edge, row " << i;
        }
    // The block fills its whole cell, so blocks next to each other join without a gap.
    for (int row = 0; row < 8; ++row) EXPECT_EQ(pc::font8x8[0xDB * 8 + row], 0xFF) << "solid block row " << row;
}

TEST(Font8x8, BiosHandsOutThisFont)
{
    // Addresses are compared, not contents, so the call must point into this very table; 0 and 255
    // are the ends of the code range.
    for (unsigned ch : {0u, 65u, 219u, 255u}) EXPECT_EQ(pc::bios_font8x8(static_cast<uint8_t>(ch)), &pc::font8x8[ch * 8]);
}

}  // namespace
