// pcprobe: draws into the unchained 320x200 mode the way the viewer does
// (map mask, latch copies, page flips) and answers keys:
//   n  show page 1      p  show page 2      Esc  back to text mode and end;
// every key but Esc is printed with the shift flags read before it.
// Page 1: colour bars, 40 pixels wide, colours 1..8, and a white frame
// pixel at (0,0) and (319,199). Page 2: page 1 copied through the latches,
// with row 100 recoloured to 14 by a map-mask fill.
#include <cstdio>

#include "pc/pc.h"

namespace {

constexpr uint16_t page_bytes = 16000;

void unchain()
{
    pc::out16(0x3C4, 0x0604);  // memory mode: chain-4 off, odd/even off
    pc::out16(0x3D4, 0x0014);  // underline: doubleword mode off
    pc::out16(0x3D4, 0xE317);  // mode control: byte mode
    pc::out16(0x3C4, 0x0F02);
    pc::vram_fill(0, 0, 65536);
}

void put_pixel(int page, int x, int y, uint8_t c)
{
    pc::out16(0x3C4, static_cast<uint16_t>(((1 << (x & 3)) << 8) | 0x02));
    pc::vram_write(static_cast<uint16_t>(page * page_bytes + y * 80 + x / 4), c);
}

void show(int page)
{
    const uint16_t start = static_cast<uint16_t>(page * page_bytes);
    pc::out16(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
    pc::out16(0x3D4, static_cast<uint16_t>(((start & 0xFF) << 8) | 0x0D));
}

}  // namespace

int main()
{
    pc::bios_set_mode(0x13);
    pc::Regs r;
    r.ax = 0x0F00;
    pc::int86(0x10, r);
    if (r.al() != 0x13) {
        std::fprintf(stderr, "pcprobe: cannot enter graphics mode\n");
        return 1;
    }
    unchain();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) put_pixel(1, x, y, static_cast<uint8_t>(1 + x / 40));
    put_pixel(1, 0, 0, 15);
    put_pixel(1, 319, 199, 15);

    // Copy page 1 to page 2 through the latches: write mode 1, all planes.
    pc::out16(0x3C4, 0x0F02);
    pc::out16(0x3CE, 0x4105);
    for (uint16_t i = 0; i < page_bytes; ++i) {
        (void)pc::vram_read(static_cast<uint16_t>(page_bytes + i));
        pc::vram_write(static_cast<uint16_t>(2 * page_bytes + i), 0);
    }
    pc::out16(0x3CE, 0x4005);
    pc::vram_fill(static_cast<uint16_t>(2 * page_bytes + 100 * 80), 14, 80);
    show(2);

    for (;;) {
        if (!pc::bioskey(1)) continue;
        const int shift = pc::bioskey(2);
        const int key = pc::bioskey(0);
        const int ch = key & 0xFF;
        if (ch == 27) break;
        if (ch == 'n') show(1);
        if (ch == 'p') show(2);
        std::printf("key %04X shift %02X\n", key, shift);
        std::fflush(stdout);
    }
    pc::bios_set_mode(3);
    std::fprintf(stderr, "pcprobe: done\n");
    return 0;
}
