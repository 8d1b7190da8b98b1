// The VGA model driven through its ports and memory as a program drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

pc::Vga& vga() { return pc::Machine::get().vga(); }

// The four planes of offsets 0..count - 1, plane after plane.
std::vector<uint8_t> all_planes(uint32_t count = 65536)
{
    std::vector<uint8_t> planes;
    planes.reserve(4 * count);
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < count; ++o) planes.push_back(vga().plane(p, static_cast<uint16_t>(o)));
    return planes;
}

// Whether `draw` leaves the same planes on the fast paths as on the general
// path, which counting forces.
template <class Draw>
bool fast_paths_match_general(Draw draw)
{
    const std::vector<uint8_t> fast = draw();
    vga().count_stores(true);
    const std::vector<uint8_t> general = draw();
    vga().count_stores(false);
    return fast == general;
}

void unchained_mode()
{
    pc::bios_set_mode(0x13);
    pc::out16(0x3C4, 0x0604);
    pc::out16(0x3D4, 0x0014);
    pc::out16(0x3D4, 0xE317);
    pc::out16(0x3C4, 0x0F02);
    pc::vram_fill(0, 0, 65536);
}

void set_start(uint16_t start)
{
    pc::out16(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
    pc::out16(0x3D4, static_cast<uint16_t>(((start & 0xFF) << 8) | 0x0D));
}

TEST(Vga, ModeSet13IsChainedWithTheDefaultPaletteAndClearedMemory)
{
    pc::bios_set_mode(0x13);
    pc::vram_write(1234, 77);
    pc::bios_set_mode(0x13);
    EXPECT_EQ(pc::vram_read(1234), 0) << "mode set clears memory";
    pc::vram_write(321, 9);  // pixel (1, 1)
    pc::bios_set_mode(0x93);  // bit 7: memory kept
    EXPECT_EQ(pc::vram_read(321), 9);
    // Chain-4: the low two address bits pick the plane.
    EXPECT_EQ(vga().plane(1, 320), 9);
    const pc::Picture pic = vga().picture(true);
    ASSERT_TRUE(pic.graphics);
    EXPECT_EQ(pic.width, 320);
    EXPECT_EQ(pic.height, 200);
    EXPECT_EQ(pic.at(1, 1), 9);
    struct Rgb { int i, r, g, b; };
    for (Rgb c : {Rgb{0, 0, 0, 0}, Rgb{1, 0, 0, 42}, Rgb{3, 0, 42, 42}, Rgb{4, 42, 0, 0}, Rgb{6, 42, 21, 0},
                  Rgb{7, 42, 42, 42}, Rgb{8, 21, 21, 21}, Rgb{9, 21, 21, 63}, Rgb{14, 63, 63, 21}, Rgb{15, 63, 63, 63}}) {
        int r, g, b;
        pc::bios_get_dac(c.i, &r, &g, &b);
        EXPECT_EQ(r, c.r) << "entry " << c.i;
        EXPECT_EQ(g, c.g) << "entry " << c.i;
        EXPECT_EQ(b, c.b) << "entry " << c.i;
    }
}

TEST(Vga, UnchainedPagesThroughTheMapMaskAndDisplayStart)
{
    unchained_mode();
    // Pixel (x, y) of page p: plane x mod 4, offset 16000 p + 80 y + x / 4.
    auto put = [](int page, int x, int y, uint8_t c) {
        pc::out16(0x3C4, static_cast<uint16_t>(((1 << (x & 3)) << 8) | 2));
        pc::vram_write(static_cast<uint16_t>(16000 * page + 80 * y + x / 4), c);
    };
    put(1, 5, 3, 42);
    put(1, 6, 3, 43);
    EXPECT_EQ(vga().plane(1, 16000 + 240 + 1), 42);
    EXPECT_EQ(vga().plane(2, 16000 + 240 + 1), 43);
    EXPECT_EQ(vga().plane(0, 16000 + 240 + 1), 0);
    // Read map select picks the plane a read returns.
    pc::out16(0x3CE, 0x0204);
    EXPECT_EQ(pc::vram_read(16000 + 241), 43);

    set_start(16000);
    pc::Picture pic = vga().picture(true);
    EXPECT_EQ(pic.at(5, 3), 42);
    EXPECT_EQ(pic.at(6, 3), 43);
    EXPECT_EQ(pic.at(4, 3), 0);
}

TEST(Vga, LatchCopyInWriteMode1AndBitMaskZero)
{
    unchained_mode();
    pc::out16(0x3C4, 0x0F02);
    for (int p = 0; p < 4; ++p) {
        pc::out16(0x3C4, static_cast<uint16_t>(((1 << p) << 8) | 2));
        pc::vram_write(100, static_cast<uint8_t>(10 + p));
    }
    // Write mode 1: the latches loaded by the read go to every enabled plane.
    pc::out16(0x3C4, 0x0F02);
    pc::out16(0x3CE, 0x4105);
    (void)pc::vram_read(100);
    pc::vram_write(32100, 0xEE);
    pc::out16(0x3CE, 0x4005);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().plane(p, 32100), 10 + p);
    // Write mode 0 with bit mask 0: the latches too, whatever is written.
    pc::out16(0x3C4, 0x0502);  // planes 0 and 2 only
    pc::out16(0x3CE, 0x0008);
    (void)pc::vram_read(100);
    pc::vram_write(48100, 0x55);
    pc::out16(0x3CE, 0xFF08);
    EXPECT_EQ(vga().plane(0, 48100), 10);
    EXPECT_EQ(vga().plane(1, 48100), 0);
    EXPECT_EQ(vga().plane(2, 48100), 12);
    EXPECT_EQ(vga().plane(3, 48100), 0);
    // The latches hold what the last read loaded.
    EXPECT_EQ(vga().latch(3), 13);
}

TEST(Vga, WriteMode0SetResetAndLogicalFunctions)
{
    unchained_mode();
    pc::out16(0x3C4, 0x0F02);
    pc::vram_write(10, 0xF0);
    pc::out16(0x3CE, 0x0803);  // function AND
    (void)pc::vram_read(10);
    pc::vram_write(10, 0x3C);
    EXPECT_EQ(vga().plane(0, 10), 0x30);
    pc::out16(0x3CE, 0x0003);
    pc::out16(0x3CE, 0x0500);  // set/reset value: planes 0 and 2
    pc::out16(0x3CE, 0x0F01);  // enabled for all planes
    pc::vram_write(11, 0x12);
    pc::out16(0x3CE, 0x0001);
    EXPECT_EQ(vga().plane(0, 11), 0xFF);
    EXPECT_EQ(vga().plane(1, 11), 0x00);
    EXPECT_EQ(vga().plane(2, 11), 0xFF);
}

TEST(Vga, DisplayStartIsTakenAtTheStartOfRetrace)
{
    unchained_mode();
    set_start(0);
    // Wait for a retrace so that the shown start is settled.
    while (!(pc::in8(0x3DA) & 8)) {}
    while (pc::in8(0x3DA) & 8) {}
    ASSERT_EQ(vga().shown_start(), 0);
    const uint64_t frame = pc::Vga::frame_at(pc::now_ns());
    set_start(32000);
    if (pc::Vga::frame_at(pc::now_ns()) == frame) {
        EXPECT_EQ(vga().shown_start(), 0) << "not before the retrace";
    }
    EXPECT_EQ(vga().start_register(), 32000);
    while (!(pc::in8(0x3DA) & 8)) {}
    EXPECT_EQ(vga().shown_start(), 32000);
}

TEST(Vga, RetraceBeginsSeventyTimesASecond)
{
    // Time from one retrace start to the next, as a vsync loop sees it. A
    // busy machine may make a wait miss a frame, so the shortest of a few
    // intervals is the frame period.
    auto next_start = [] {
        while (pc::in8(0x3DA) & 8) {}
        while (!(pc::in8(0x3DA) & 8)) {}
        return pc::now_ns();
    };
    uint64_t t = next_start(), shortest = ~0ull;
    for (int i = 0; i < 8; ++i) {
        const uint64_t u = next_start();
        shortest = std::min(shortest, u - t);
        t = u;
    }
    // Each start is seen within the 1 ms retrace pulse, so an interval may be
    // off by that much.
    EXPECT_GT(shortest, 13'200'000u);
    EXPECT_LT(shortest, 15'400'000u);
}

TEST(Vga, DacPortsSetAndReadTriples)
{
    pc::bios_set_mode(0x13);
    pc::out8(0x3C8, 200);
    pc::out8(0x3C9, 1);
    pc::out8(0x3C9, 2);
    pc::out8(0x3C9, 0x7F);  // six bits only
    pc::out8(0x3C9, 4);     // auto-increment into entry 201
    pc::out8(0x3C7, 200);
    EXPECT_EQ(pc::in8(0x3C9), 1);
    EXPECT_EQ(pc::in8(0x3C9), 2);
    EXPECT_EQ(pc::in8(0x3C9), 0x3F);
    EXPECT_EQ(pc::in8(0x3C9), 4);
    pc::bios_set_dac(7, 10, 20, 30);
    int r, g, b;
    pc::bios_get_dac(7, &r, &g, &b);
    EXPECT_EQ(r * 10000 + g * 100 + b, 102030);
}

TEST(Vga, TextModeShowsNoPicture)
{
    pc::bios_set_mode(0x13);
    pc::bios_set_mode(3);
    EXPECT_FALSE(vga().picture().graphics);
    pc::Regs r;
    r.ax = 0x0F00;
    pc::int86(0x10, r);
    EXPECT_EQ(r.al(), 3);
}

// The string move as the processor does it: each byte read (loading the
// latches), then written; in write mode 1 the latches go to the enabled
// planes. Forward overlap repeats what was just written; the window wraps.
TEST(Vga, StringMoveCopiesThroughTheLatchesByteByByte)
{
    struct Case {
        const char* what;
        uint16_t dst, src;
        uint32_t count;
        uint8_t map_mask;
    };
    const Case cases[] = {
        {"apart", 30000, 1000, 300, 0x0F},
        {"apart, two planes", 30000, 1000, 300, 0x05},
        {"overlapping, moving down", 1000, 1010, 300, 0x0F},
        {"overlapping, moving up: repeats", 1010, 1000, 300, 0x0F},
        {"across the end of the window", 65500, 200, 100, 0x0F},
        {"from across the end", 300, 65530, 20, 0x0E},
        {"one byte", 5, 9, 1, 0x0F},
        {"nothing", 5, 9, 0, 0x0F},
    };
    for (const Case& c : cases) {
        unchained_mode();
        // Every plane byte its own value.
        std::array<std::array<uint8_t, 65536>, 4> want{};
        for (int p = 0; p < 4; ++p) {
            pc::out16(0x3C4, static_cast<uint16_t>(((1 << p) << 8) | 2));
            for (uint32_t o = 0; o < 65536; ++o) {
                const uint8_t v = static_cast<uint8_t>(o * 7 + p * 61 + (o >> 8));
                pc::vram_write(static_cast<uint16_t>(o), v);
                want[p][o] = v;
            }
        }
        std::array<uint8_t, 4> latch{};
        (void)pc::vram_read(77);
        for (int p = 0; p < 4; ++p) latch[p] = want[p][77];
        for (uint32_t i = 0; i < c.count; ++i) {
            const uint16_t from = static_cast<uint16_t>(c.src + i), to = static_cast<uint16_t>(c.dst + i);
            for (int p = 0; p < 4; ++p) latch[p] = want[p][from];
            for (int p = 0; p < 4; ++p)
                if (c.map_mask & (1 << p)) want[p][to] = latch[p];
        }
        pc::out16(0x3C4, static_cast<uint16_t>((c.map_mask << 8) | 2));
        pc::out16(0x3CE, 0x4105);
        pc::vram_copy(c.dst, c.src, c.count);
        pc::out16(0x3CE, 0x4005);
        int wrong = 0;
        for (int p = 0; p < 4; ++p)
            for (uint32_t o = 0; o < 65536; ++o) wrong += vga().plane(p, static_cast<uint16_t>(o)) != want[p][o];
        EXPECT_EQ(wrong, 0) << c.what;
        for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().latch(p), latch[p]) << c.what << ": latch " << p;
    }
}

TEST(Vga, StringMoveInWriteMode0StoresWhatItReads)
{
    unchained_mode();
    pc::out16(0x3C4, 0x0402);  // plane 2
    for (int i = 0; i < 8; ++i) pc::vram_write(static_cast<uint16_t>(500 + i), static_cast<uint8_t>(40 + i));
    pc::out16(0x3CE, 0x0204);  // reads from plane 2
    pc::out16(0x3C4, 0x0102);  // writes to plane 0
    pc::vram_copy(900, 500, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(vga().plane(0, static_cast<uint16_t>(900 + i)), 40 + i);
        EXPECT_EQ(vga().plane(2, static_cast<uint16_t>(900 + i)), 0);
    }
}

// Counting sends every store down the general path: the same planes, and
// the bytes and store instructions counted.
TEST(Vga, CountedStoresStoreTheSameAndAreCounted)
{
    auto draw = [] {
        unchained_mode();
        pc::out16(0x3C4, 0x0F02);
        pc::vram_fill(100, 3, 50);          // 50 offsets, four planes
        pc::out16(0x3C4, 0x0602);
        pc::vram_write(7, 9);               // two planes
        pc::out16(0x3CE, 0x4105);
        (void)pc::vram_read(100);
        pc::vram_copy(2000, 100, 10);       // 10 offsets, two planes
        pc::out16(0x3CE, 0x4005);
        return all_planes();
    };
    const std::vector<uint8_t> plain = draw();
    vga().count_stores(true);
    const uint64_t bytes0 = vga().bytes_stored(), calls0 = vga().store_calls();
    const std::vector<uint8_t> counted = draw();
    const uint64_t bytes = vga().bytes_stored() - bytes0, calls = vga().store_calls() - calls0;
    vga().count_stores(false);
    EXPECT_TRUE(plain == counted);
    // unchained_mode clears all 65536 offsets of four planes in one store.
    EXPECT_EQ(bytes, 4u * 65536 + 4 * 50 + 2 + 2 * 10);
    EXPECT_EQ(calls, 4u);
}

// The fast paths agree with the general path (which counting forces) for the
// write mode 0 settings drawing code uses: set/reset on every plane or none,
// each logical function, partial bit masks, partial map masks; and for the
// settings left to the general path (rotation, set/reset on some planes).
TEST(Vga, FastPathsStoreWhatTheGeneralPathStores)
{
    struct Case {
        uint8_t enable, set_reset, function_rotate, bit_mask, map_mask;
    };
    const Case cases[] = {
        {0x00, 0x00, 0x00, 0xFF, 0x0F}, {0x00, 0x00, 0x00, 0xFF, 0x05}, {0x0F, 0x0A, 0x18, 0x40, 0x0F},
        {0x0F, 0x03, 0x08, 0x81, 0x0F}, {0x0F, 0x0C, 0x10, 0xFF, 0x0E}, {0x0F, 0x05, 0x00, 0x3C, 0x0F},
        {0x00, 0x00, 0x18, 0x0F, 0x0F}, {0x00, 0x00, 0x08, 0xF0, 0x0B}, {0x00, 0x00, 0x03, 0xFF, 0x0F},
        {0x05, 0x0F, 0x18, 0x7E, 0x0F},
    };
    for (const Case& c : cases) {
        auto draw = [&c] {
            unchained_mode();
            pc::out16(0x3C4, 0x0F02);
            for (uint32_t o = 0; o < 64; ++o) pc::vram_write(static_cast<uint16_t>(o), static_cast<uint8_t>(o * 37));
            pc::out16(0x3CE, static_cast<uint16_t>(c.set_reset << 8 | 0));
            pc::out16(0x3CE, static_cast<uint16_t>(c.enable << 8 | 1));
            pc::out16(0x3CE, static_cast<uint16_t>(c.function_rotate << 8 | 3));
            pc::out16(0x3CE, static_cast<uint16_t>(c.bit_mask << 8 | 8));
            pc::out16(0x3C4, static_cast<uint16_t>(c.map_mask << 8 | 2));
            for (uint32_t o = 0; o < 64; ++o) {
                (void)pc::vram_read(static_cast<uint16_t>(63 - o));
                pc::vram_write(static_cast<uint16_t>(o), static_cast<uint8_t>(o * 11 + 5));
            }
            pc::vram_fill(100, 0x5A, 20);
            std::vector<uint8_t> planes = all_planes(128);
            pc::out16(0x3CE, 0x0001);
            pc::out16(0x3CE, 0x0003);
            pc::out16(0x3CE, 0xFF08);
            return planes;
        };
        EXPECT_TRUE(fast_paths_match_general(draw)) << "enable " << int(c.enable) << " function " << int(c.function_rotate)
                                     << " bit mask " << int(c.bit_mask) << " map mask " << int(c.map_mask);
    }
}

// Latch stores in write mode 1, byte by byte and as string stores of every
// short length, with every plane enabled and with some, across the end of
// the window too: the fast paths store what the general path stores.
TEST(Vga, LatchStoresOnTheFastPathsMatchTheGeneralPath)
{
    struct Case {
        uint16_t offset;
        uint32_t count;
    };
    std::vector<Case> cases;
    for (uint32_t n = 0; n <= 18; ++n) cases.push_back({static_cast<uint16_t>(200 + 23 * n), n});
    cases.push_back({65533, 3});
    cases.push_back({65533, 5});  // wraps to offset 0
    for (const uint8_t map_mask : {0x0F, 0x05, 0x08}) {
        auto draw = [&] {
            unchained_mode();
            for (uint32_t o = 0; o < 65536; o += 7) pc::vram_write(static_cast<uint16_t>(o), static_cast<uint8_t>(o * 13));
            pc::vram_write(1000, 0x21);
            pc::out16(0x3C4, 0x0E02);
            pc::vram_write(1000, 0x43);  // planes 1..3 differ from plane 0
            pc::out16(0x3CE, 0x4105);    // write mode 1
            (void)pc::vram_read(1000);
            pc::out16(0x3C4, static_cast<uint16_t>(map_mask << 8 | 2));
            for (const Case& c : cases) pc::vram_fill(c.offset, 0, c.count);
            pc::vram_write(150, 0);
            pc::vram_write(65535, 0);
            std::vector<uint8_t> planes = all_planes();
            pc::out16(0x3CE, 0x4005);
            return planes;
        };
        EXPECT_TRUE(fast_paths_match_general(draw)) << "map mask " << int(map_mask);
    }
}

// Rows of string stores stride apart store what the same string stores one
// by one store: on the latch path with every plane and some, rows of every
// short length and longer ones, no rows, and rows running past the end of
// the window; and in write mode 0.
TEST(Vga, RowsOfStringStoresMatchTheStoresOneByOne)
{
    struct Case {
        uint16_t offset;
        uint32_t count, rows;
        uint16_t stride;
    };
    std::vector<Case> cases;
    for (uint32_t n = 0; n <= 18; ++n) cases.push_back({static_cast<uint16_t>(300 + 997 * n), n, 1 + n % 5, 80});
    cases.push_back({40000, 3, 0, 80});
    cases.push_back({40100, 1, 7, 80});
    cases.push_back({40200, 2, 3, 0});       // the same row again
    cases.push_back({65400, 2, 4, 80});      // the last row wraps to offset 0
    cases.push_back({65530, 10, 2, 80});     // the first row wraps
    cases.push_back({50000, 40, 3, 100});    // long rows
    for (const int write_mode : {1, 0}) {
        for (const uint8_t map_mask : {0x0F, 0x06}) {
            auto draw = [&](bool by_rows) {
                unchained_mode();
                for (uint32_t o = 0; o < 65536; o += 5) pc::vram_write(static_cast<uint16_t>(o), static_cast<uint8_t>(o * 7));
                pc::out16(0x3CE, static_cast<uint16_t>((0x40 | write_mode) << 8 | 5));
                (void)pc::vram_read(1001);
                pc::out16(0x3C4, static_cast<uint16_t>(map_mask << 8 | 2));
                for (const Case& c : cases) {
                    if (by_rows) {
                        pc::vram_fill_rows(c.offset, 0x3C, c.count, c.rows, c.stride);
                    } else {
                        for (uint32_t r = 0; r < c.rows; ++r)
                            pc::vram_fill(static_cast<uint16_t>(c.offset + c.stride * r), 0x3C, c.count);
                    }
                }
                std::vector<uint8_t> planes = all_planes();
                pc::out16(0x3CE, 0x4005);
                return planes;
            };
            const std::vector<uint8_t> one_by_one = draw(false);
            EXPECT_TRUE(draw(true) == one_by_one) << "write mode " << write_mode << " map mask " << int(map_mask);
        }
    }
}

// The retrace shown after another: the next one while the clock keeps up;
// after a late catch-up, the first one still to come rather than each one
// already gone.
TEST(Vga, ARetraceAfterALateCatchUpIsTheNextOneStillToCome)
{
    constexpr uint64_t f = pc::Vga::frame_ns;
    struct Case {
        uint64_t at, now, want;
    };
    const Case cases[] = {
        {5 * f, 5 * f, 6 * f},              // on time
        {5 * f, 6 * f - 1, 6 * f},          // slow, but not past the next one
        {5 * f, 6 * f, 6 * f},              // the next one is due just now
        {5 * f, 6 * f + 3, 7 * f},
        {5 * f, 75 * f + 123, 76 * f},      // a second behind: no run of 70 frames
        {0, 0, f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::Vga::retrace_after(c.at, c.now), c.want) << "at " << c.at << " now " << c.now;
}

// What the window looks at to present only a changed picture: the count
// moves after each kind of write that may change the picture, once however
// many writes came, and stays put across looks, reads and other ports.
TEST(Vga, ChangeCountMovesAfterWritesAndOnlyThen)
{
    unchained_mode();
    struct Case {
        const char* what;
        void (*write)();
    };
    const Case cases[] = {
        {"store", [] { pc::vram_write(10, 1); }},
        {"string store", [] { pc::vram_fill(20, 2, 5); }},
        {"string move", [] { pc::vram_copy(40, 20, 5); }},
        {"many stores", [] { for (uint16_t o = 0; o < 100; ++o) pc::vram_write(o, 3); }},
        {"palette entry", [] { pc::bios_set_dac(5, 1, 2, 3); }},
        {"display start", [] { set_start(0x4000); }},
        {"mode set", [] { pc::bios_set_mode(0x13); }},
    };
    for (const Case& c : cases) {
        const uint64_t before = vga().changes();
        EXPECT_EQ(vga().changes(), before) << c.what << ": a second look";
        (void)pc::vram_read(10);
        (void)pc::in8(0x3C5);
        pc::out8(0x2A0, 1);
        EXPECT_EQ(vga().changes(), before) << c.what << ": reads and other ports";
        c.write();
        const uint64_t after = vga().changes();
        EXPECT_GT(after, before) << c.what;
        EXPECT_EQ(vga().changes(), after) << c.what << ": a look after it";
    }
}

// Every plane byte from a seeded sequence, written plane by plane.
void random_planes(uint32_t seed)
{
    pc::out16(0x3C4, 0x0604);  // no chain-4 while writing: every offset of every plane
    for (int p = 0; p < 4; ++p) {
        pc::out16(0x3C4, static_cast<uint16_t>((0x100 << p) | 0x02));
        for (uint32_t o = 0; o < 65536; ++o) {
            seed = seed * 1103515245u + 12345u;
            pc::vram_write(static_cast<uint16_t>(o), static_cast<uint8_t>(seed >> 24));
        }
    }
}

void attribute(uint8_t index, uint8_t value)
{
    pc::in8(0x3DA);  // the next write to 3C0h is an index
    pc::out8(0x3C0, index);
    pc::out8(0x3C0, value);
}

// The picture decoded a byte at a time is the one decoded a pixel at a time,
// in the layouts and the register settings that change how bytes become
// pixels: chained, unchained and 16-colour planar memory, the display start,
// another line width, the pel mask, the colour plane enable, the palette
// registers and the colour select.
TEST(Vga, PicturesDecodedByTheByteAreThoseDecodedByThePixel)
{
    struct Case {
        const char* name;
        int mode;
        std::function<void()> registers;
    };
    const Case cases[] = {
        {"chained 256 colours", 0x13, [] {}},
        {"unchained 256 colours at a display start", 0x13, [] {
             pc::out16(0x3D4, 0x0014);
             pc::out16(0x3D4, 0xE317);
             set_start(0x1234);
         }},
        {"256 colours through a pel mask", 0x13, [] { pc::out8(0x3C6, 0x3C); }},
        {"16 colours", 0x10, [] {}},
        {"16 colours at an odd display start", 0x10, [] { set_start(0x7FFF); }},
        {"16 colours, two planes enabled", 0x10, [] { attribute(0x12, 0x05); }},
        {"16 colours, palette and colour select", 0x10, [] {
             for (uint8_t i = 0; i < 16; ++i) attribute(i, static_cast<uint8_t>(0x3F - 3 * i));
             attribute(0x14, 0x0B);
         }},
        {"16 colours, colour select of bits 4 and 5", 0x10, [] {
             attribute(0x10, 0x81);
             attribute(0x14, 0x0E);
             pc::out8(0x3C6, 0xF7);
         }},
        {"16 colours, 41 character clocks", 0x10, [] {
             pc::out16(0x3D4, 0x0011);  // CRTC registers 0-7 writable
             pc::out16(0x3D4, 0x2801);
         }},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        pc::bios_set_mode(c.mode);
        pc::out8(0x3C6, 0xFF);
        random_planes(seed++);
        c.registers();
        for (const bool next_frame : {false, true}) {
            pc::Picture bytes, pixels;
            vga().picture_into(&bytes, next_frame);
            vga().picture_into(&pixels, next_frame, true);
            ASSERT_TRUE(pixels.graphics) << c.name;
            EXPECT_EQ(bytes.width, pixels.width) << c.name;
            EXPECT_EQ(bytes.height, pixels.height) << c.name;
            EXPECT_TRUE(bytes.pixels == pixels.pixels) << c.name << (next_frame ? ", next frame" : "");
        }
    }
    pc::out8(0x3C6, 0xFF);
    pc::bios_set_mode(0x13);
}

TEST(Vga, UnknownPortsReadFFAndIgnoreWrites)
{
    pc::out8(0x2A0, 5);
    EXPECT_EQ(pc::in8(0x2A0), 0xFF);
}

}  // namespace
