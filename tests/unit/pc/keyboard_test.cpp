// The BIOS keyboard: type-ahead limit, shift flags and key codes.
#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

// Checks the key buffer on its own, then the BIOS calls that read it, then the tables that turn
// key names and characters into codes. The first two tests use a local Keyboard, so nothing
// carries over between them. The BIOS test works on the machine's shared one and clears it first.
// A code holds the scan code in its high byte and the character in its low byte.
TEST(Keyboard, TypeAheadHoldsFifteenKeysAndDropsTheSixteenth)
{
    pc::Keyboard k;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(k.push(static_cast<uint16_t>(0x1E00 + i)));
    EXPECT_FALSE(k.push(0x3000));
    uint16_t code = 0;
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(k.pop(&code));
        EXPECT_EQ(code, 0x1E00 + i);
    }
    EXPECT_FALSE(k.pop(&code));
    EXPECT_TRUE(k.push(0x3000)) << "room again once read";
}

TEST(Keyboard, ShiftFlagsComeWithTheKeyAtTheHeadOrFromKeysHeld)
{
    pc::Keyboard k;
    // Both keys have the same code, so only the flags can show which one is at the head.
    k.push(0x4B00, pc::shift_left);
    k.push(0x4B00, 0);
    EXPECT_EQ(k.shift_flags(), pc::shift_left);
    uint16_t code;
    k.pop(&code);
    EXPECT_EQ(k.shift_flags(), 0);
    // The second key is still queued here with flags 0, so a held Ctrl shows even though the
    // buffer is not empty.
    k.set_held(pc::shift_ctrl);
    EXPECT_EQ(k.shift_flags(), pc::shift_ctrl);
}

TEST(Keyboard, BiosServicesReadThroughTheBuffer)
{
    pc::Keyboard& k = pc::Machine::get().keyboard();
    k.clear();
    EXPECT_EQ(pc::bioskey(1), 0);
    pc::Regs r;
    // AH = 1 only looks: the zero flag reports an empty buffer.
    r.ax = 0x0100;
    pc::int86(0x16, r);
    EXPECT_TRUE(r.zf);
    k.push(0x1071);
    EXPECT_EQ(pc::bioskey(1), 0x1071) << "waiting, not taken";
    EXPECT_EQ(pc::bioskey(1), 0x1071);
    // AH = 0 takes the key out, which is why the last look finds nothing.
    r.ax = 0x0000;
    pc::int86(0x16, r);
    EXPECT_EQ(r.ax, 0x1071);
    EXPECT_EQ(pc::bioskey(1), 0);
}

TEST(KeyCodes, NamedAndCharacterKeys)
{
    struct Case { const char* name; uint8_t mods; uint16_t code; };
    const Case cases[] = {
        {"Esc", 0, 0x011B},           {"Enter", 0, 0x1C0D},          {"Backspace", 0, 0x0E08},
        {"Tab", 0, 0x0F09},           {"Left", 0, 0x4B00},           {"Right", 0, 0x4D00},
        {"Up", 0, 0x4800},            {"Down", 0, 0x5000},           {"PgUp", 0, 0x4900},
        {"PgDn", 0, 0x5100},          {"Home", 0, 0x4700},           {"End", 0, 0x4F00},
        {"Ins", 0, 0x5200},           {"Del", 0, 0x5300},            {"F1", 0, 0x3B00},
        {"F10", 0, 0x4400},           {"F11", 0, 0x8500},            {"F12", 0, 0x8600},
        {"Left", pc::shift_ctrl, 0x7300},  {"Right", pc::shift_ctrl, 0x7400},
        {"PgUp", pc::shift_ctrl, 0x8400},  {"PgDn", pc::shift_ctrl, 0x7600},
        {"F1", pc::shift_left, 0x5400},    {"Left", pc::shift_left, 0x4B00},
        {"esc", 0, 0x011B},           {"F13", 0, 0},                 {"Nowhere", 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::named_key_code(c.name, c.mods), c.code) << c.name;
    EXPECT_EQ(pc::char_key_code('q', 0), 0x1071);
    EXPECT_EQ(pc::char_key_code('Q', 0), 0x1051);
    EXPECT_EQ(pc::char_key_code('*', 0), 0x092A);
    EXPECT_EQ(pc::char_key_code('z', 0), 0x2C7A);
    EXPECT_EQ(pc::char_key_code('/', 0), 0x352F);
    // Ctrl leaves the control character in the low byte, 'c' 0x63 becoming 0x03, while Alt leaves
    // it 0.
    EXPECT_EQ(pc::char_key_code('c', pc::shift_ctrl), 0x2E03);
    EXPECT_EQ(pc::char_key_code('x', pc::shift_alt), 0x2D00);
}

}  // namespace
