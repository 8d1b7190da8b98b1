// PCX pages: the exact bytes written, and reading back whatever a file holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/pcxmodey.h"
#include "demo/render/vgaxline.h"
#include "pc/pc.h"
#include "vga_probe.h"

namespace {

using Pcx = Display;

// The size comes from ftell, so save_pcx has to leave the stream at the end of what it wrote.
// EXPECT is used because gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> saved(int page)
{
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(save_pcx(f, page), 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

// Hands back load_pcx's own result, so each caller states which outcome it expects.
int loaded(const std::vector<uint8_t>& bytes, int page)
{
    std::FILE* f = std::tmpfile();
    // An empty vector may have a null data(), which must not be passed to fwrite; the file then
    // simply stays empty.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    const int result = load_pcx(f, page);
    std::fclose(f);
    return result;
}

// The header as its fields say, little-endian.
std::vector<uint8_t> expected_header(int ymax = 199)
{
    std::vector<uint8_t> h(128, 0);
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = 8;
    // 319 is stored as 63, 1 and 320 further down as 64, 1, low byte first.
    h[8] = 319 & 0xFF, h[9] = 319 >> 8;
    h[10] = static_cast<uint8_t>(ymax), h[11] = static_cast<uint8_t>(ymax >> 8);
    h[12] = 75, h[14] = 75;
    h[64] = 0x13, h[65] = 1;
    h[66] = 320 & 0xFF, h[67] = 320 >> 8;
    return h;
}

// The bytes of the run-length data, between the header and the palette.
std::vector<uint8_t> data_of(const std::vector<uint8_t>& file)
{
    // 769 is the marker byte plus 256 x 3 palette bytes. The file must hold at least 897 bytes, or
    // the two iterators cross.
    return {file.begin() + 128, file.end() - 769};
}

TEST_F(Pcx, ColourFivePageEncoding)
{
    clr_page(1, 5);
    // Three different levels in one entry, so that swapped channels or a wrong index would show in
    // the palette checks below.
    pc::bios_set_dac(200, 63, 1, 32);
    const std::vector<uint8_t> file = saved(1);
    // 64000 pixels are 1015 runs of 63 and one of 55, two bytes each. Runs carry on over row ends;
    // stopping at each row would give more of them.
    ASSERT_EQ(file.size(), 128u + 1015 * 2 + 2 + 1 + 768);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 128), expected_header());
    std::vector<uint8_t> runs;
    for (int i = 0; i < 1015; ++i) runs.insert(runs.end(), {0xFF, 5});
    runs.insert(runs.end(), {0xC0 + 55, 5});
    EXPECT_EQ(data_of(file), runs);

    // The palette is found from the end of the file, as the run-length data before it varies in
    // length.
    const size_t pal = file.size() - 768;
    EXPECT_EQ(file[pal - 1], 12);
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        pc::bios_get_dac(i, &r, &g, &b);
        ASSERT_EQ(file[pal + 3 * i], r * 4) << i;
        ASSERT_EQ(file[pal + 3 * i + 1], g * 4) << i;
        ASSERT_EQ(file[pal + 3 * i + 2], b * 4) << i;
    }
    // Entry 200 starts at 3 x 200. The literals 63 x 4, 1 x 4 and 32 x 4 hold without relying on
    // what bios_get_dac returns.
    EXPECT_EQ(file[pal + 600], 252);
    EXPECT_EQ(file[pal + 601], 4);
    EXPECT_EQ(file[pal + 602], 128);
}

TEST_F(Pcx, SinglePixelsAndRunsAcrossRows)
{
    vgaline(10, 0, 10, 0, 200);
    vgaline(20, 0, 20, 0, 100);
    // The last two pixels of row 1 and the first three of row 2 share a colour.
    clr_block(318, 1, 319, 1, 0, 7);
    clr_block(0, 2, 2, 2, 0, 7);
    // Ten zeros, the pixel at column 10, nine zeros, the pixel at column 20. Colour 200 is 0xC8,
    // which a reader would take for a count, so even one pixel needs the prefix 0xC1; 100 is below
    // 0xC0 and stands alone.
    std::vector<uint8_t> want = {0xCA, 0, 0xC1, 200, 0xC9, 0, 100};
    // Row 0 from column 21 and row 1 up to column 317: 299 + 318 zeros.
    for (int i = 0; i < 9; ++i) want.insert(want.end(), {0xFF, 0});
    // 617 zeros are 9 x 63 + 50. The five pixels of colour 7 make one run although they lie on two
    // rows.
    want.insert(want.end(), {0xC0 + 50, 0, 0xC5, 7});
    // The rest: 64000 - 643 zeros.
    for (int i = 0; i < 1005; ++i) want.insert(want.end(), {0xFF, 0});
    // 643 pixels are behind: two rows and three columns. The 63357 left are 1005 x 63 + 42.
    want.insert(want.end(), {0xC0 + 42, 0});
    EXPECT_EQ(data_of(saved(0)), want);
}

TEST_F(Pcx, RoundTripBetweenPages)
{
    // Every colour, in runs of many lengths and single pixels.
    set_drawpage(1);
    // The standard fixes this generator's sequence, so the seed gives the same picture on each
    // platform.
    std::mt19937 rng(7);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320;) {
            // Rows 0 to 99 get lengths 1 to 3, the rest 1 to 90, so some runs pass 63 and must be
            // split.
            const int len = 1 + static_cast<int>(rng() % (y < 100 ? 3 : 90));
            const int end = x + len - 1 < 319 ? x + len - 1 : 319;
            clr_block(x, y, end, y, 1, static_cast<int>(rng() % 256));
            x = end + 1;
        }
    set_drawpage(0);
    // Page 3 follows the page loaded into; its fill of 9 would show pixels written too far.
    clr_page(3, 9);
    const std::vector<uint8_t> file = saved(1);
    ASSERT_EQ(loaded(file, 2), 0);
    EXPECT_EQ(page_pixels(2), page_pixels(1));
    EXPECT_EQ(page_pixels(3), std::vector<uint8_t>(64000, 9));
    EXPECT_EQ(page_pixels(0), std::vector<uint8_t>(64000, 0));
    EXPECT_TRUE(strip_intact());
    // Equal bytes also show that loading and saving again loses nothing from the palette.
    EXPECT_EQ(saved(2), file);
}

TEST_F(Pcx, ShorterImageLeavesTheRowsBelowIt)
{
    // A 320x100 image of colour 4 with its palette block.
    std::vector<uint8_t> file = expected_header(99);
    // The rows end exactly with the data: 507 x 63 + 59 = 32000 = 320 x 100.
    for (int i = 0; i < 507; ++i) file.insert(file.end(), {0xFF, 4});  // 31941 pixels
    file.insert(file.end(), {0xC0 + 59, 4});
    file.push_back(12);
    file.insert(file.end(), 768, 0xFC);
    clr_page(0, 2);
    ASSERT_EQ(loaded(file, 0), 0);
    // Row 99 is the last of the image and row 100 the first that must keep the old colour 2.
    EXPECT_EQ(columns_with(0, 99, 4), range(0, 319));
    EXPECT_EQ(columns_with(0, 100, 2), range(0, 319));
    EXPECT_EQ(columns_with(0, 199, 2), range(0, 319));
}

TEST_F(Pcx, TruncatedFilesFillWholeRowsOnly)
{
    struct Case {
        std::vector<uint8_t> data;  // after the header
        int rows;                   // complete rows of colour 9
    };
    // The header still promises 200 rows. Colour 9 is below 0xC0, so the 480 bare bytes are 480
    // pixels, and the half row they leave over must not reach the page.
    std::vector<Case> cases = {
        {std::vector<uint8_t>(480, 9), 1},  // one and a half rows
        {{}, 0},                            // header only
    };
    // A full row of runs (5 x 63 + 5), then a count without its value.
    cases.push_back({{0xFF, 9, 0xFF, 9, 0xFF, 9, 0xFF, 9, 0xFF, 9, 0xC5, 9, 0xC5}, 1});
    for (const Case& c : cases) {
        std::vector<uint8_t> file = expected_header();
        file.insert(file.end(), c.data.begin(), c.data.end());
        clr_page(3, 2);
        // Running out of data is not an error to load_pcx: it returns 0 and keeps the complete
        // rows.
        ASSERT_EQ(loaded(file, 3), 0);
        for (int y = 0; y < 3; ++y) EXPECT_EQ(columns_with(3, y, y < c.rows ? 9 : 2), range(0, 319)) << y;
    }
    // Less than a header: nothing at all.
    clr_page(3, 2);
    EXPECT_EQ(loaded({10, 5, 1, 8}, 3), 0);
    EXPECT_EQ(loaded({}, 3), 0);
    EXPECT_EQ(page_pixels(3), std::vector<uint8_t>(64000, 2));
}

TEST_F(Pcx, GarbageStaysInsideThePage)
{
    std::mt19937 rng(11);
    // The first 128 bytes are random too, so the sizes in the header are as arbitrary as the runs.
    std::vector<uint8_t> junk(300000);
    for (uint8_t& b : junk) b = static_cast<uint8_t>(rng());
    clr_page(2, 6);
    ASSERT_EQ(loaded(junk, 3), 0);
    EXPECT_EQ(page_pixels(2), std::vector<uint8_t>(64000, 6));
    EXPECT_TRUE(strip_intact());
}

TEST_F(Pcx, PagesAboveThreeAreRefused)
{
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(save_pcx(f, 4), -1);
    // The page number is checked before any output: not even a header is written.
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    std::vector<uint8_t> file = expected_header();
    // 0x33 is below 0xC0, so this is a full page of single pixels, and the refusal can come from
    // the page number alone.
    file.insert(file.end(), 64000, 0x33);
    EXPECT_EQ(loaded(file, 4), -1);
    EXPECT_TRUE(strip_intact());
    // Page 0 would change if page 4 wrapped round to it.
    EXPECT_EQ(page_pixels(0), std::vector<uint8_t>(64000, 0));
}

TEST_F(Pcx, WriteFailureIsReported)
{
    // Opened for reading, so that writes to the stream fail.
    std::FILE* f = std::fopen("/dev/null", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(save_pcx(f, 0), -1);
    std::fclose(f);
}

TEST_F(Pcx, TheLogoIsAPageWithItsStripOnTop)
{
    std::FILE* f = std::fopen(DESKVR_SOURCE_DIR "/worlds/logo.pcx", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> file;
    // c is an int so that a byte of 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) file.push_back(static_cast<uint8_t>(c));
    // The loop has read to the end; load_pcx reads from the current position.
    std::rewind(f);
    ASSERT_EQ(load_pcx(f, 3), 0);
    std::fclose(f);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 128), expected_header());
    // What was read saves back to the same pixel data.
    EXPECT_EQ(data_of(saved(3)), data_of(file));
    int colours = 0;
    std::vector<bool> seen(256);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 320; ++x)
            if (!seen[pixel(3, x, y)]) seen[pixel(3, x, y)] = true, ++colours;
    EXPECT_GE(colours, 8);
    for (int y = 30; y < 200; ++y) ASSERT_EQ(columns_with(3, y, 0), range(0, 319)) << y;
}

}  // namespace
