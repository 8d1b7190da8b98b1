// The window's size for a picture and the text screen the window shows in
// text mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/font8x8.h"
#include "pc/keyboard.h"
#include "pc/host/requests.h"
#include "pc/host/text_screen.h"
#include "pc/host/window_size.h"

namespace {

struct SizeCase {
    int picture_width, aspect_w, aspect_h, desk_w, desk_h, requested;
    int width, height;
    bool note;
};

class WindowSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WindowSizes, AWholeFactorOfTheFourByThreeShapeThatFits)
{
    const SizeCase c = GetParam();
    const pc::WindowSize s = pc::window_size(c.picture_width, c.aspect_w, c.aspect_h, c.desk_w, c.desk_h, c.requested);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(!s.note.empty(), c.note) << s.note;
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowSizes,
    ::testing::Values(
        // Chosen: the largest factor inside 80 % of the desktop.
        SizeCase{320, 4, 3, 1920, 1080, 0, 960, 720, false},   // 4 would be 960 high > 864
        SizeCase{640, 4, 3, 1920, 1080, 0, 640, 480, false},
        SizeCase{320, 4, 3, 3840, 2160, 0, 2240, 1680, false},
        SizeCase{640, 4, 3, 800, 600, 0, 640, 480, false},     // never below one
        SizeCase{320, 4, 3, 0, 0, 0, 640, 480, false},         // desktop unknown
        // Asked for: taken when the desktop holds it, else the most it holds.
        SizeCase{640, 4, 3, 1920, 1080, 1, 640, 480, false},
        SizeCase{320, 4, 3, 1920, 1080, 4, 1280, 960, false},  // over 80 % but inside
        SizeCase{320, 4, 3, 1600, 1200, 16, 1600, 1200, true},
        SizeCase{640, 4, 3, 1280, 1024, 3, 1280, 960, true},
        // A side-by-side pair is twice as wide as it is tall per eye.
        SizeCase{640, 8, 3, 1920, 1080, 0, 1280, 480, false}));

TEST(WindowSizes, TheNoteNamesTheSizeTheDesktopAndTheFactorTaken)
{
    EXPECT_EQ(pc::window_size(320, 4, 3, 1600, 1200, 16).note,
              "DESKVR_SCALE=16: a 5120x3840 window does not fit the 1600x1200 desktop; using 5");
}

std::string row(const pc::TextScreen& t, int r)
{
    std::string s;
    for (int c = 0; c < pc::TextScreen::columns; ++c) s += static_cast<char>(t.at(c, r));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void write(pc::TextScreen& t, const std::string& s) { t.write(s.data(), s.size()); }

// Closes at times (seconds), with or without a key typed before each, in
// graphics or text mode: whether the program ends at each and how many Esc
// keys it was given.
TEST(CloseRequests, ASecondCloseMeansItUnlessAKeyCameBetween)
{
    struct Close { double at; bool key_before, text, ends; };
    struct Case { const char* what; std::vector<Close> closes; int escapes; };
    const Case cases[] = {
        {"one close asks", {{0, false, false, false}}, 1},
        {"again soon ends", {{0, false, false, false}, {1.5, false, false, true}}, 1},
        {"again later, the question still open, ends", {{0, false, false, false}, {30, false, false, true}}, 1},
        {"again later after a key asks again", {{0, false, false, false}, {30, true, false, false}}, 2},
        {"again soon after a key ends", {{0, false, false, false}, {1, true, false, true}}, 1},
        {"in text mode the first close ends", {{0, false, true, true}}, 0},
    };
    for (const Case& c : cases) {
        pc::CloseRequests closes;
        pc::Keyboard keyboard;
        for (const Close& k : c.closes) {
            if (k.key_before) keyboard.push(pc::char_key_code('n', 0));
            EXPECT_EQ(closes.close(static_cast<uint64_t>(k.at * 1e9), keyboard, k.text), k.ends) << c.what << " at " << k.at;
        }
        int escapes = 0;
        for (uint16_t code; keyboard.pop(&code);) escapes += (code & 0xFF) == 0x1B;
        EXPECT_EQ(escapes, c.escapes) << c.what;
    }
}

TEST(TextScreen, LinesReturnsBackspacesTabsAndLetters)
{
    pc::TextScreen t;
    write(t, "ab\ncd\rX\bY\tz\n");
    EXPECT_EQ(row(t, 0), "ab");
    EXPECT_EQ(row(t, 1), "Y       z") << "a tab writes spaces up to the next stop";
    // UTF-8 letters the font has become their code-page characters, split
    // across writes or not; others show as '?'.
    write(t, "Taste dr\xC3");
    write(t, "\xBC" "cken \xE2\x82\xAC\n");
    EXPECT_EQ(row(t, 2), "Taste dr\x81" "cken ?");
    // The glyph is drawn.
    int lit = 0;
    for (int i = 0; i < 8; ++i) lit += pc::font8x8[0x81 * 8 + i] != 0;
    EXPECT_GT(lit, 3);
}

TEST(TextScreen, ScrollsWrapsAndClears)
{
    pc::TextScreen t;
    for (int i = 0; i < 30; ++i) write(t, "line " + std::to_string(i) + "\n");
    EXPECT_EQ(row(t, 0), "line 6");
    EXPECT_EQ(row(t, 23), "line 29");
    EXPECT_EQ(row(t, 24), "");
    write(t, std::string(85, 'w'));
    EXPECT_EQ(row(t, 23), std::string(80, 'w')) << "the line full, the rest on the next";
    EXPECT_EQ(row(t, 24), "wwwww");
    const uint64_t before = t.changes();
    t.clear();
    EXPECT_GT(t.changes(), before);
    EXPECT_EQ(row(t, 0), "");
    EXPECT_EQ(row(t, 23), "");
}

TEST(TextScreen, DrawsTheBiosFontWithTheCursorBelowTheLastCharacter)
{
    pc::TextScreen t;
    write(t, "A");
    pc::Picture pic;
    std::array<uint8_t, 768> palette{};
    t.draw(&pic, palette);
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 200);
    EXPECT_TRUE(pic.graphics);
    for (int line = 0; line < 8; ++line)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(pic.at(b, line), (pc::font8x8['A' * 8 + line] & (0x80 >> b)) ? 7 : 0) << b << "," << line;
    for (int b = 0; b < 8; ++b) EXPECT_EQ(pic.at(8 + b, 7), 7) << "cursor in the next cell";
    EXPECT_EQ(pic.at(16, 7), 0);
}

}  // namespace
