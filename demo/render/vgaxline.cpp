#include "demo/render/vgaxline.h"

#include <cstdlib>

#include "demo/render/gxsppt.h"
#include "pc/pc.h"

void vgaline(int x1, int y1, int x2, int y2, int color)
{
    HDWE_STATE s;
    begin_fill(&s, color);
    // Bresenham: step along the longer axis, one map-mask write and one
    // latch store per pixel.
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 <= x2 ? 1 : -1, sy = y1 <= y2 ? 1 : -1;
    int err = dx - dy;
    int x = x1, y = y1;
    for (;;) {
        // Points off the screen are skipped: they would land in another row,
        // another page or the colour strip.
        if (x >= 0 && x < 320 && y >= 0 && y < 200) {
            pc::out8(0x3C5, static_cast<uint8_t>(1 << (x & 3)));
            pc::vram_write(static_cast<uint16_t>(dpaddr + row_bytes * y + (x >> 2)), 0);
        }
        if (x == x2 && y == y2) break;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    restore_hdwe(&s);
}
