// Status displays: centred status lines, the world count, the palette grid
// and the screen capture read back.
#include "commands_fixture.h"
#include "demo/render/pcxmodey.h"

namespace {

using namespace cmdtest;

class Status : public Commands {};

// The left margin is half the spare width in whole numbers: (7 - 3) / 2 = 2 blanks and (7 - 4) / 2
// = 1. An empty line stays empty although half its width would be 5, and text as wide as the width
// or wider is left as it was, not cut.
TEST(CenterLine, LeadingBlanksRoundedDown)
{
    struct Case {
        const char* line;
        int width;
        const char* centred;
    } cases[] = {{"abc", 7, "  abc"}, {"abcd", 7, " abcd"}, {"", 10, ""}, {"toolong", 3, "toolong"}, {"ab", 3, "ab"}};
    for (const Case& c : cases) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.line);
        center_line(buf, c.width);
        EXPECT_STREQ(buf, c.centred) << c.line << " in " << c.width;
    }
}

TEST_F(Status, LinesOfTheStartUpViewCentredOnTheWidest)
{
    // The frame of SetUp put the eye at the orbit: 0, 0, -7000.
    disp_status(vs.views.current_view);
    // The widest line has 31 characters: content 248 pixels from x 32.
    const char* want[] = {
        "            STATUS",
        "",
        "    X = 0  Y = 0  Z = -7000",
        "Pan = 0   Tilt = 0   Roll = 0  ",
        "           Zoom = 9",
        "   Hither = 1  Yon = 100000",
    };
    // The 31 cells start at (320 - 248) / 2 = 36, taken down to the multiple of 8 at 32, and the
    // six rows at (200 - 48) / 2 = 76. Shorter lines are padded because the panel's empty cells
    // read back as blanks.
    for (int i = 0; i < 6; ++i) {
        std::string line = want[i];
        line.resize(31, ' ');
        EXPECT_EQ(text_at(draw_page(), 32, 76 + 8 * i, 31), line) << i;
    }
    EXPECT_EQ(cell_char(draw_page(), 24, 76), not_panel) << "the panel's left edge";
    EXPECT_EQ(cell_char(draw_page(), 32 + 31 * 8, 76), not_panel) << "and its right edge";
}

TEST_F(Status, AnglesShowInWholeDegreesTruncated)
{
    // Angles and zoom are 16.16 fixed point. Truncation goes toward zero: -10.5 shows as -10, and
    // 0xFFFF, just under one degree, shows as 0 with either sign. A plain right shift would give
    // -11 and -1 for the negative values. The zoom 0x28000 is 2.5 and shows as 2.
    vs.views.main_view.pan = -688128;  // -10.5 degrees
    vs.views.main_view.tilt = 0x00FFFF;
    vs.views.main_view.roll = -0x00FFFF;
    vs.views.main_view.zoom = 0x00028000;
    disp_status(&vs.views.main_view);
    EXPECT_EQ(panel_line(3, 6, 33), "Pan = -10   Tilt = 0   Roll = 0");
    EXPECT_EQ(panel_line(4, 6, 33), "            Zoom = 2");
}

TEST_F(Status, InfoCountsTheWholeWorldWithPluralsAboveOne)
{
    // The key has to be queued before the call, since disp_info waits for one and nothing else
    // would supply it.
    keys(" ");
    disp_info(vs.views.world_list);
    EXPECT_EQ(message(), "0 object, 0 vertices, 0 polygon");
    EXPECT_TRUE(keyboard().empty()) << "waits for a key";
    add_objects("tri 3 1\n0 0 0\n1 0 0\n0 1 0\n0x1F0A 3 0 1 2\n");
    keys(" ");
    disp_info(vs.views.world_list);
    EXPECT_EQ(message(), "1 object, 3 vertices, 1 polygon");
    // The cube adds 8 vertices and 6 polygons to the triangle already in the world, giving 3 + 8 =
    // 11 and 1 + 6 = 7.
    add_objects(cube_plg("c", 10, 0, 0, 0, 0x1F0A));
    keys(" ");
    disp_info(vs.views.world_list);
    EXPECT_EQ(message(), "2 objects, 11 vertices, 7 polygons");
}

TEST_F(Status, PaletteGridCells)
{
    const int page = draw_page();
    // The page is saved first so that pixels outside the grid can be checked as untouched.
    const std::vector<uint8_t> before = page_pixels(page);
    disp_palette();
    const std::vector<uint8_t> after = page_pixels(page);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const size_t i = static_cast<size_t>(y * 320 + x);
            // The grid has 16 by 16 cells of 10 by 8 pixels, and a cell's colour is its own index.
            // Pixel (25, 17) lies in row 2, column 2, so it must be 34; the last one, (159, 127),
            // must be 255.
            const int want = (x < 160 && y < 128) ? 16 * (y / 8) + x / 10 : before[i];
            ASSERT_EQ(after[i], want) << x << "," << y;
        }
}

TEST_F(Status, CaptureWritesTheShownPageAsPcx)
{
    add_objects(cube_plg("c", 300, 0, 0, 0, 0x1F0A));
    keys("shot.pcx<Enter>");
    EXPECT_EQ(save_pcx_file(), 0);
    const std::vector<uint8_t> shown = page_pixels(vs.frame.display_page);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), text_color), 0) << "the prompt is not in the picture";
    std::FILE* f = std::fopen("shot.pcx", "rb");
    ASSERT_NE(f, nullptr);
    // Page 3 lies outside the three pages that frames cycle through, so loading there leaves the
    // shown page intact for the comparison.
    ASSERT_EQ(load_pcx(f, 3), 0);
    EXPECT_TRUE(page_pixels(3) == shown) << "read back, the capture is the picture on screen";
    // The trailing palette holds the DAC values times 4.
    ASSERT_EQ(std::fseek(f, -769, SEEK_END), 0);
    // A byte of 12 marks the palette, followed by 256 * 3 = 768 colour bytes, which is why the
    // read starts 769 bytes before the end.
    EXPECT_EQ(std::fgetc(f), 12);
    for (int i = 0; i < 256; ++i) {
        int rgb[3];
        pc::bios_get_dac(i, &rgb[0], &rgb[1], &rgb[2]);
        for (int c : rgb) ASSERT_EQ(std::fgetc(f), 4 * c) << "entry " << i;
    }
    std::fclose(f);
    // Nothing but the picture may remain in the folder, so a helper file left behind would fail
    // here.
    EXPECT_EQ(files(), std::vector<std::string>{"shot.pcx"});
}

TEST_F(Status, CaptureWithAnEmptyNameDrawsOneFrame)
{
    const int page = vs.frame.display_page;
    keys("<Enter>");
    EXPECT_EQ(save_pcx_file(), 1);
    EXPECT_EQ(vs.frame.display_page, (page + 1) % 3);
    EXPECT_TRUE(files().empty());
}

TEST_F(Status, CaptureToAFileThatCannotBeCreated)
{
    // The blank after Enter answers the error message; without it the call would have no key to go
    // on with.
    keys("no/dir.pcx<Enter> ");
    EXPECT_EQ(save_pcx_file(), 3);
    EXPECT_EQ(message(), "Could not open file");
    EXPECT_TRUE(keyboard().empty());
}

TEST_F(Status, CaptureThatCannotBeWrittenLeavesTheOldFile)
{
    SKIP_UNLESS_FILE_SIZE_LIMITS();
    file("shot.pcx", "old picture");
    {
        // The inner block ends the limit's lifetime before the results are examined.
        FileSizeLimit limit(1000);
        keys("shot.pcx<Enter> ");
        EXPECT_EQ(save_pcx_file(), 3);
    }
    EXPECT_TRUE(keyboard().empty()) << "the message waits for a key";
    EXPECT_EQ(message(), "Could not write file");
    EXPECT_EQ(read("shot.pcx"), "old picture");
    EXPECT_EQ(files(), std::vector<std::string>{"shot.pcx"});
}

}  // namespace
