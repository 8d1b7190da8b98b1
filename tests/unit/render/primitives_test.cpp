// The unchained mode, pages, blocks, lines, text and the cursor, checked in
// the planes.
#include <gtest/gtest.h>

#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/vgaxline.h"
#include "pc/clock.h"
#include "pc/pc.h"
#include "vga_probe.h"

namespace {

using Primitives = Display;

uint8_t seq_reg(uint8_t index)
{
    pc::out8(0x3C4, index);
    return pc::in8(0x3C5);
}

TEST_F(Primitives, ModeIsUnchainedWithStripAndShowsPageZero)
{
    EXPECT_EQ(seq_reg(4) & 0x0C, 0x04);  // chain-4 off, odd/even off
    EXPECT_EQ(vga().start_register(), 0);
    EXPECT_TRUE(strip_intact());
    // A pixel drawn into page 0 appears at its place in the picture.
    vgaline(37, 150, 37, 150, 9);
    const pc::Picture pic = vga().picture();
    ASSERT_EQ(pic.width, 320);
    ASSERT_EQ(pic.height, 200);
    EXPECT_EQ(pic.at(37, 150), 9);
    EXPECT_EQ(pixel(0, 37, 150), 9);
    EXPECT_EQ(pic.at(36, 150), 0);
}

TEST_F(Primitives, ClearModeWipesMemoryAndKeepModeDoesNot)
{
    clr_page(1, 7);
    ASSERT_EQ(restore_gmode(), 0);
    EXPECT_EQ(pixel(1, 100, 100), 7);
    EXPECT_TRUE(strip_intact());
    ASSERT_EQ(set_gmode(), 0);
    EXPECT_EQ(pixel(1, 100, 100), 0);
    EXPECT_TRUE(strip_intact());
}

TEST_F(Primitives, DrawPageMovesDrawingAndRefusesBadPages)
{
    ASSERT_EQ(set_drawpage(2), 0);
    EXPECT_EQ(dpaddr, 32000);
    vgaline(0, 0, 0, 0, 12);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().plane(p, 32000), p == 0 ? 12 : 0) << p;

    for (int bad : {4, 5, 255, -1}) {
        EXPECT_EQ(set_drawpage(bad), -1) << bad;
        EXPECT_EQ(dpaddr, 32000) << bad;
    }
    vgaline(1, 0, 1, 0, 13);
    EXPECT_EQ(pixel(2, 1, 0), 13);
}

TEST_F(Primitives, VidPageWithoutSyncChangesOnlyTheDisplayStart)
{
    // Set up the state the main program could be in while an interrupt
    // handler flips pages: fill mode, a map mask, a colour in the latches.
    setup_hdwe(0);
    load_color(0x5A);
    pc::out8(0x3C5, 0x06);
    pc::out8(0x3CE, 8);
    set_drawpage(1);

    const uint64_t frame = pc::Vga::frame_at(pc::now_ns());
    EXPECT_EQ(set_vidpage(3, 0), 0);
    vsync();
    EXPECT_EQ(vga().start_register(), 48000);

    EXPECT_EQ(pc::in8(0x3C4), 2);
    EXPECT_EQ(pc::in8(0x3C5), 0x06);
    EXPECT_EQ(pc::in8(0x3CE), 8);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().latch(p), 0x5A);
    EXPECT_EQ(dpaddr, 16000);
    EXPECT_GT(pc::Vga::frame_at(pc::now_ns()), frame);
    reset_hdwe();

    EXPECT_EQ(set_vidpage(4, 0), -1);
    EXPECT_EQ(vga().start_register(), 48000);
}

TEST_F(Primitives, VidPageWithSyncReturnsAfterARetraceBegan)
{
    clr_page(1, 44);
    const uint64_t frame = pc::Vga::frame_at(pc::now_ns());
    ASSERT_EQ(set_vidpage(1, 1), 0);
    EXPECT_GT(pc::Vga::frame_at(pc::now_ns()), frame);
    // The retrace latched the new start: the monitor shows page 1.
    EXPECT_EQ(vga().shown_start(), 16000);
    EXPECT_EQ(vga().picture().at(200, 100), 44);
}

TEST_F(Primitives, ClrBlockFillsExactlyItsRectangle)
{
    clr_block(0, 10, 319, 11, 2, 21);
    EXPECT_EQ(columns_with(2, 9, 21), std::vector<int>{});
    EXPECT_EQ(columns_with(2, 10, 21), range(0, 319));
    EXPECT_EQ(columns_with(2, 11, 21), range(0, 319));
    EXPECT_EQ(columns_with(2, 12, 21), std::vector<int>{});

    // Partial bytes at both ends, and inside one byte.
    clr_block(3, 50, 9, 50, 0, 5);
    clr_block(13, 51, 14, 51, 0, 5);
    EXPECT_EQ(columns_with(0, 50, 5), range(3, 9));
    EXPECT_EQ(columns_with(0, 51, 5), range(13, 14));
    EXPECT_EQ(columns_with(1, 50, 5), std::vector<int>{});
}

TEST_F(Primitives, ClearingEveryPageKeepsTheColourStrip)
{
    for (int page = 0; page < 4; ++page) {
        clr_page(page, 0xEE);
        clr_block(0, 0, 319, 199, page, 0xEF);
    }
    EXPECT_EQ(pixel(3, 319, 199), 0xEF);
    EXPECT_TRUE(strip_intact());
    // The strip still loads colours.
    setup_hdwe(0);
    load_color(0x81);
    reset_hdwe();
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().latch(p), 0x81);
}

TEST_F(Primitives, CopyBlockAlignedUnalignedAndOverlapping)
{
    // A row of distinct colours on page 3 to copy from.
    for (int x = 0; x < 320; ++x) vgaline(x, 0, x, 29, x & 0xFF), vgaline(x, 40, x, 40, (x * 7) & 0xFF);
    set_drawpage(3);
    for (int x = 0; x < 320; ++x) vgaline(x, 0, x, 29, (x + 1) & 0xFF);
    set_drawpage(0);

    // The logo band: page 3 to page 0.
    copy_block(3, 0, 0, 0, 0, 0, 320, 30);
    for (int y : {0, 29})
        for (int x : {0, 1, 2, 3, 4, 200, 319}) EXPECT_EQ(pixel(0, x, y), (x + 1) & 0xFF) << x << "," << y;
    EXPECT_EQ(pixel(0, 5, 30), 0);

    // Same phase, partial bytes at both ends.
    copy_block(3, 5, 0, 1, 9, 100, 10, 2);
    // Different phases, pixel by pixel.
    copy_block(3, 5, 0, 1, 102, 110, 10, 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pixel(1, 9 + i, 100), 6 + i);
        EXPECT_EQ(pixel(1, 9 + i, 101), 6 + i);
        EXPECT_EQ(pixel(1, 102 + i, 110), 6 + i);
    }
    EXPECT_EQ(pixel(1, 8, 100), 0);
    EXPECT_EQ(pixel(1, 19, 100), 0);
    EXPECT_EQ(pixel(1, 101, 110), 0);
    EXPECT_EQ(pixel(1, 112, 110), 0);

    // Overlapping within one page: one pixel to the right, unaligned.
    copy_block(0, 0, 40, 0, 1, 40, 319, 1);
    for (int x = 1; x < 320; ++x) ASSERT_EQ(pixel(0, x, 40), ((x - 1) * 7) & 0xFF) << x;
    // Rows moved down over themselves, aligned.
    for (int y = 0; y < 30; ++y) vgaline(16, y, 17, y, 100 + y);
    copy_block(0, 0, 0, 0, 0, 1, 320, 29);
    for (int y = 1; y < 30; ++y) ASSERT_EQ(pixel(0, 17, y), 99 + y) << y;
    EXPECT_EQ(pixel(0, 17, 0), 100);
    EXPECT_TRUE(strip_intact());
}

// A block moved along its own rows, in the column phase that copies whole
// bytes through the latches: it comes out whole whichever way it moves.
TEST_F(Primitives, CopyBlockWithinItsRowsComesOutWhole)
{
    struct Case { int sx, dx, width; };
    for (const Case c : {Case{5, 9, 100}, Case{9, 5, 100}, Case{0, 8, 300}, Case{16, 0, 304}, Case{6, 10, 3}}) {
        clr_page(0, 0);
        for (int x = 0; x < 320; ++x) vgaline(x, 60, x, 61, (x * 5 + 1) & 0xFF);
        const std::vector<uint8_t> before = page_pixels(0);
        copy_block(0, c.sx, 60, 0, c.dx, 60, c.width, 2);
        for (int y : {60, 61})
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= c.dx && x < c.dx + c.width;
                const uint8_t want = before[y * 320 + (inside ? x - c.dx + c.sx : x)];
                ASSERT_EQ(pixel(0, x, y), want) << c.sx << "->" << c.dx << " at " << x << "," << y;
            }
    }
    EXPECT_TRUE(strip_intact());
}

TEST_F(Primitives, LinesIncludeBothEnds)
{
    setup_hdwe(0);
    vgaline(5, 5, 5, 5, 3);
    vgaline(2, 20, 9, 20, 4);      // across a byte boundary
    vgaline(30, 30, 20, 25, 6);    // leftwards and up, shallow
    vgaline(100, 10, 103, 60, 7);  // steep
    reset_hdwe();

    int lit = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) lit += pixel(0, x, y) != 0;
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(pixel(0, 5, 5), 3);
    EXPECT_EQ(columns_with(0, 20, 4), range(2, 9));
    EXPECT_EQ(pixel(0, 30, 30), 6);
    EXPECT_EQ(pixel(0, 20, 25), 6);
    for (int y = 10; y <= 60; ++y) EXPECT_EQ(columns_with(0, y, 7).size(), 1u) << y;
    EXPECT_EQ(pixel(0, 100, 10), 7);
    EXPECT_EQ(pixel(0, 103, 60), 7);

    // A line leaving the last page's bottom right corner stops at the edge.
    set_drawpage(3);
    vgaline(315, 195, 340, 240, 8);
    set_drawpage(0);
    EXPECT_EQ(pixel(3, 315, 195), 8);
    for (int y = 195; y < 200; ++y)
        for (int x : columns_with(3, y, 8)) EXPECT_GE(x, 315) << x << "," << y;
    EXPECT_EQ(columns_with(0, 20, 8), std::vector<int>{});  // where y 240 of page 3 would wrap to
    EXPECT_TRUE(strip_intact());
}

// The text's pixels are the font's: lit bits in the colour, the rest left.
void expect_text(int x, int y, const char* text, uint8_t color, uint8_t background)
{
    for (int i = 0; text[i]; ++i) {
        const uint8_t* glyph = pc::bios_font8x8(static_cast<uint8_t>(text[i]));
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const uint8_t want = (glyph[r] & (0x80 >> c)) ? color : background;
                ASSERT_EQ(pixel(0, x + 8 * i + c, y + r), want) << text[i] << " " << r << "," << c;
            }
    }
}

TEST_F(Primitives, TextDrawsInsideAndOutsideFillMode)
{
    const uint8_t* a = pc::bios_font8x8('A');
    int bits = 0;
    for (int r = 0; r < 8; ++r) bits += a[r];
    ASSERT_NE(bits, 0) << "the font has no 'A'";

    clr_page(0, 2);
    printxyc(13, 20, 14, "Az9");
    expect_text(13, 20, "Az9", 14, 2);
    // Outside the bracket the adapter is still in normal writes.
    pc::out8(0x3CE, 5);
    EXPECT_EQ(pc::in8(0x3CF) & 3, 0);

    setup_hdwe(0);
    printxyc(150, 100, 0x91, "L R");
    // Still in fill mode with the map mask selected: a filler can go on.
    EXPECT_EQ(pc::in8(0x3C4), 2);
    pc::out8(0x3CE, 5);
    EXPECT_EQ(pc::in8(0x3CF) & 3, 1);
    reset_hdwe();
    expect_text(150, 100, "L R", 0x91, 2);

    // Text running off the screen is cut at its edge, not wrapped.
    const std::vector<uint8_t> before = page_pixels(0);
    printxyc(314, 194, 14, "AA");
    const std::vector<uint8_t> after = page_pixels(0);
    for (int i = 0; i < 64000; ++i)
        if (i % 320 < 314 || i / 320 < 194) {
            ASSERT_EQ(after[i], before[i]) << i % 320 << "," << i / 320;
        }
    EXPECT_EQ(page_pixels(1), std::vector<uint8_t>(64000, 0));
    EXPECT_TRUE(strip_intact());
}

TEST_F(Primitives, CursorSavesAndRestoresWhatWasUnder)
{
    for (int y = 0; y < 200; ++y) clr_block(0, y, 319, y, 1, 1 + y % 250);
    const std::vector<uint8_t> before = page_pixels(1);

    draw_cursor(100, 50, 0, 1);
    EXPECT_EQ(pixel(1, 100, 50), 0);    // outline at the tip
    EXPECT_EQ(pixel(1, 101, 52), 15);   // body
    EXPECT_EQ(pixel(1, 107, 50), 51);   // beside the tip: untouched
    EXPECT_EQ(page_pixels(0), std::vector<uint8_t>(64000, 0));
    erase_cursor(1);
    EXPECT_EQ(page_pixels(1), before);
    // A second erase must not paint the old pixels over newer drawing.
    clr_block(100, 50, 110, 60, 1, 77);
    erase_cursor(1);
    EXPECT_EQ(pixel(1, 101, 52), 77);
    for (int y = 50; y <= 60; ++y) clr_block(100, y, 110, y, 1, 1 + y);

    // At the screen's corner nothing spills into the next row or page.
    draw_cursor(317, 195, 0, 1);
    EXPECT_EQ(pixel(1, 317, 195), 0);
    EXPECT_EQ(page_pixels(2), std::vector<uint8_t>(64000, 0));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(1, x, 196), before[196 * 320 + x]) << x;
    erase_cursor(1);
    EXPECT_EQ(page_pixels(1), before);
    EXPECT_EQ(page_pixels(2), std::vector<uint8_t>(64000, 0));
}

// Every primitive that programs the Sequencer or Graphics Controller puts
// back what it found, in fill mode and in normal mode.
TEST_F(Primitives, PrimitivesLeaveTheAdapterAsTheyFoundIt)
{
    struct Regs {
        uint8_t seq_index, map_mask, gc_mode, read_map, gc_index;
        bool operator==(const Regs&) const = default;
    };
    auto regs = [] {
        Regs r;
        r.seq_index = pc::in8(0x3C4);
        r.gc_index = pc::in8(0x3CE);
        pc::out8(0x3C4, 2);
        r.map_mask = pc::in8(0x3C5);
        pc::out8(0x3CE, 5);
        r.gc_mode = pc::in8(0x3CF);
        pc::out8(0x3CE, 4);
        r.read_map = pc::in8(0x3CF);
        pc::out8(0x3CE, r.gc_index);
        pc::out8(0x3C4, r.seq_index);
        return r;
    };
    using Op = void (*)();
    const Op ops[] = {
        [] { clr_page(1, 4); },
        [] { clr_block(3, 3, 40, 9, 2, 5); },
        [] { copy_block(1, 0, 0, 2, 4, 0, 40, 3); },
        [] { copy_block(1, 0, 0, 2, 5, 0, 40, 3); },
        [] { vgaline(0, 0, 50, 9, 6); },
        [] { printxyc(8, 8, 7, "ok"); },
        [] { draw_cursor(60, 60, 0, 0); },
        [] { erase_cursor(0); },
    };
    for (bool fill : {false, true}) {
        if (fill) {
            setup_hdwe(0);
            pc::out8(0x3C5, 0x05);
        } else {
            reset_hdwe();
        }
        pc::out16(0x3CE, 0x0204);  // read map 2
        pc::out8(0x3CE, 7);
        for (size_t i = 0; i < std::size(ops); ++i) {
            const Regs before = regs();
            ops[i]();
            EXPECT_TRUE(regs() == before) << "operation " << i << (fill ? " in fill mode" : "");
        }
    }
    reset_hdwe();
}

}  // namespace
