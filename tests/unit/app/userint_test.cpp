// The pop-up panels checked in the VGA planes, and the prompt's key rules
// driven through the keyboard buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo/devices/mouse.h"
#include "demo/devices/sgint.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "render/vga_probe.h"
#include "viewer_start.h"

namespace {

using namespace viewer;

constexpr uint8_t background = 3, shadow = 0, panel = 4, text = 14;

// The picture a panel for content w x h at content corner (x, y) should
// leave on a page of background: the shadow, the panel over it.
struct Expected {
    // One byte per pixel in rows of 320, 200 rows, so pixel (x, y) is at y * 320 + x.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64000, background);
    void fill(int x1, int y1, int x2, int y2, uint8_t color)  // both corners included
    {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) pixels[y * 320 + x] = color;
    }
    void panel_at(int x, int y, int w, int h)
    {
        // The shadow has to be painted first. It is the panel's rectangle moved 3 pixels right and
        // down, so what stays visible is a strip 3 pixels wide along the right and bottom edges.
        fill(x - 2, y - 2, x + w + 8, y + h + 7, shadow);
        fill(x - 5, y - 5, x + w + 5, y + h + 4, panel);
    }
    void text_at(int x, int y, const std::string& s)
    {
        // Bit 7 of a glyph row is its leftmost pixel. Clear bits are skipped, so the panel colour
        // painted earlier shows through; panel_at must therefore be called before text_at.
        for (size_t i = 0; i < s.size(); ++i) {
            const uint8_t* glyph = pc::bios_font8x8(static_cast<uint8_t>(s[i]));
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (glyph[r] & (0x80 >> c)) pixels[(y + r) * 320 + x + 8 * static_cast<int>(i) + c] = text;
        }
    }
};

// The first differing pixel, for a readable failure.
std::string first_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want)
{
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "(" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + "): " + std::to_string(got[i]) +
                   " instead of " + std::to_string(want[i]);
    return "none";
}

// The page is read once into got_, so the comparison and the failure text describe the same
// pixels. The do-while wrapper makes the macro a single statement.
#define EXPECT_PAGE(page, expected)                                                   \
    do {                                                                              \
        const std::vector<uint8_t> got_ = page_pixels(page);                          \
        EXPECT_TRUE(got_ == (expected).pixels) << first_difference(got_, (expected).pixels); \
    } while (0)

class Panels : public Display {
protected:
    // The machine is one shared instance, so keys left by another test are dropped here and again
    // in TearDown. All four pages start in the background colour, and page 1 receives the drawing.
    void SetUp() override
    {
        Display::SetUp();
        for (int p = 0; p < 4; ++p) clear_display(p);
        set_drawpage(1);
        pc::Machine::get().keyboard().clear();
    }
    void TearDown() override { pc::Machine::get().keyboard().clear(); }
    static void keys(const std::vector<uint16_t>& codes)
    {
        // A failed ASSERT returns from this helper but not from the calling test, which would go
        // on with fewer keys queued.
        for (uint16_t c : codes) ASSERT_TRUE(pc::Machine::get().keyboard().push(c));
    }
    static void type(const std::string& s)
    {
        for (char c : s) ASSERT_TRUE(pc::Machine::get().keyboard().push(pc::char_key_code(c, 0)));
    }
    static uint16_t named(const char* name) { return pc::named_key_code(name, 0); }
};

TEST_F(Panels, QuitMessagePanel)
{
    // The two eyes start on different pages, so the later check on right_page can pass only if
    // popmsg changes it.
    left_page = 2;
    right_page = 1;
    popmsg("Really quit?");
    // Content 112 x 24 at (104, 88): shadow (102, 86)-(224, 120), panel
    // (99, 83)-(221, 117), text at (112, 96).
    Expected e;
    e.panel_at(104, 88, 112, 24);
    e.text_at(112, 96, "Really quit?");
    // These four pixels pin the expected picture itself to fixed numbers, so a wrong offset in
    // panel_at is noticed even if the drawing code had the same error. Column 224 is the shadow's
    // last, 3 beyond the panel's 221.
    EXPECT_EQ(e.pixels[86 * 320 + 224], shadow);
    EXPECT_EQ(e.pixels[119 * 320 + 102], shadow);
    EXPECT_EQ(e.pixels[83 * 320 + 99], panel);
    EXPECT_EQ(e.pixels[116 * 320 + 221], panel);
    EXPECT_PAGE(1, e);
    EXPECT_PAGE(0, Expected{});
    EXPECT_EQ(right_page, 2) << "both eyes see the panel's page";
    EXPECT_TRUE(strip_intact());
}

TEST_F(Panels, HelpSizedTextPanel)
{
    // 19 lines, the longest 37 characters: content 296 x 152 at (8, 24).
    std::vector<std::string> lines;
    // Line i repeats one letter 5 + i times, from five of A to 23 of S, so a line that is swapped,
    // shifted or cut changes the picture.
    for (int i = 0; i < 19; ++i) lines.push_back(std::string(static_cast<size_t>(5 + i), static_cast<char>('A' + i)));
    lines[7] = "Longest line: 37 characters in total";
    lines[7] += ".";
    ASSERT_EQ(lines[7].size(), 37u);
    std::vector<const char*> list;
    // The pointers are taken after the last change to the strings, since an edit could move their
    // text.
    for (const auto& l : lines) list.push_back(l.c_str());
    // poptext gets no count; the null pointer ends the list.
    list.push_back(nullptr);
    poptext(list.data());

    Expected e;
    e.panel_at(8, 24, 296, 152);
    for (int i = 0; i < 19; ++i) e.text_at(8, 24 + 8 * i, lines[static_cast<size_t>(i)]);
    EXPECT_PAGE(1, e);
}

TEST_F(Panels, ContentWiderThanTheScreenStartsAtTheLeftEdge)
{
    // Half the spare width would be (320 - 400) / 2 = -40, which is held at 0. The row is (200 -
    // 10) / 2 = 95 and is not rounded to a multiple of 8 as the column is. Starting from -1 shows
    // that both results are written.
    int x = -1, y = -1;
    neatbox(400, 10, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 95);
    neatbox(300, 10, &x, &y);
    EXPECT_EQ(x, 8);  // 160 - 150 = 10, down to a multiple of 8
}

TEST_F(Panels, PanelsGoUnderTheCursor)
{
    // The cursor is taken off while the panel is drawn and put back on top.
    pc::Machine::get().mouse().set_present(true);
    // The mouse must be marked present before mouse_init, or there would be nothing for it to
    // find. Position (150, 100) is inside the panel, so cursor and panel overlap.
    ASSERT_NE(mouse_init(), 0);
    pc::Machine::get().mouse().set_state(150, 100, 0);
    int16_t mx, my;
    uint16_t mb;
    mouse_read(&mx, &my, &mb);
    mouse_show(1);
    popmsg("Really quit?");
    EXPECT_EQ(mouse_hide_count, 0);
    EXPECT_EQ(pixel(1, 150, 100), 0) << "the cursor's tip over the panel";
    // The cursor must come off before the page is compared. What it uncovers has to be the panel,
    // not the background that was there before popmsg.
    mouse_hide();
    Expected e;
    e.panel_at(104, 88, 112, 24);
    e.text_at(112, 96, "Really quit?");
    EXPECT_PAGE(1, e);
}

// "Name? " with 10 characters: content 138 x 18 at (88, 91), the field at 136.
constexpr int prompt_x = 88, prompt_y = 91, field_x = 136;

// The label's 6 characters take 48 pixels, which puts the field at 88 + 48 = 136. The width of 138
// is 48 for the label, 80 for ten characters and 10 more. The column (320 - 138) / 2 = 91 goes
// down to 88.
Expected prompt_picture(const std::string& typed)
{
    Expected e;
    e.panel_at(prompt_x, prompt_y, 138, 18);
    e.text_at(prompt_x, prompt_y, "Name? ");
    e.text_at(field_x, prompt_y, typed);
    return e;
}

TEST_F(Panels, PromptKeyRules)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> codes;
        int ended;
        const char* buf;
    };
    auto chars = [](const std::string& s) {
        std::vector<uint16_t> v;
        for (char c : s) v.push_back(pc::char_key_code(c, 0));
        return v;
    };
    auto join = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const uint16_t enter = named("Enter"), esc = named("Esc"), bs = named("Backspace");
    // Each case queues its keys in full and ends with Enter or Esc, because askfor reads until one
    // of them arrives. It returns that key's code, 13 or 27, and both ways out leave the typed
    // text in the buffer.
    const std::vector<Case> cases = {
        {"exactly ten, the eleventh ignored", join(chars("abcdefghijk"), {enter}), 13, "abcdefghij"},
        {"backspace on empty does nothing", join({bs, bs}, join(chars("x"), {enter})), 13, "x"},
        {"Esc keeps what was typed", join(chars("abc"), {esc}), 27, "abc"},
        {"arrows, function and control keys ignored",
         join({named("Left"), named("Up"), pc::named_key_code("Right", pc::shift_left), named("F1"), named("F12"),
               named("Del"), named("Tab"), pc::char_key_code('a', pc::shift_ctrl), 0x007F, 0x00E9},
              join(chars("ok"), {enter})),
         13, "ok"},
        {"backspace takes the last character", join(chars("abcd"), {bs, bs, enter}), 13, "ab"},
        {"enter at once", {enter}, 13, ""},
    };
    for (const Case& c : cases) {
        char buf[32];  // room beyond the 11 bytes asked for shows an overrun
        // The fill leaves no zero byte, so the string comparison holds only if askfor writes the
        // terminator itself, also when nothing was typed.
        std::memset(buf, 'z', sizeof buf);
        keys(c.codes);
        EXPECT_EQ(askfor("Name? ", buf, 10), c.ended) << c.what;
        EXPECT_STREQ(buf, c.buf) << c.what;
        EXPECT_TRUE(pc::Machine::get().keyboard().empty()) << c.what;
    }
}

TEST_F(Panels, PromptShowsWhatIsTyped)
{
    // Backspace paints the field over: "abcd" less one looks like "abc".
    const int16_t hidden = mouse_hide_count;
    // Ten characters and the terminator: the length passed to askfor does not count the zero byte.
    char buf[11];
    type("abcd");
    keys({named("Backspace"), named("Enter")});
    ASSERT_EQ(askfor("Name? ", buf, 10), 13);
    EXPECT_PAGE(1, prompt_picture("abc"));

    // The first prompt is still on the page, so it is wiped before the second. The keys X and Y go
    // beyond the ten allowed and must leave no trace on screen either.
    clear_display(1);
    type("abcdefghijXY");
    keys({named("Enter")});
    ASSERT_EQ(askfor("Name? ", buf, 10), 13);
    EXPECT_PAGE(1, prompt_picture("abcdefghij"));
    EXPECT_EQ(mouse_hide_count, hidden) << "hides and shows balanced";
}

}  // namespace
