/*
 * Draws clipped, patterned lines on two 640 x 350 pages by programming the EGA/VGA registers
 * directly. One shared state record holds the page, colour, write mode, line pattern and last
 * error. initgraph must succeed before line or cleardevice do anything; until then they only
 * record an error, which graphresult hands out once. Each line is clipped, the controller is set
 * up for its colour, and plot writes it pixel by pixel. The keyboard functions at the end share
 * the same record for half-delivered keys.
 */
#include "pc/graphics.h"

#include <cstdint>

#include "pc/conio.h"
#include "pc/pc.h"

namespace {

constexpr int width = 640, height = 350;
constexpr uint16_t page_size = 0x8000;  // the second page starts at 32 KB

struct State {
    bool open = false;
    int result = grOk;
    int active = 0;
    int colour = 15;
    int write_mode = COPY_PUT;
    uint16_t pattern = 0xFFFF;
    int pending_scan = -1;
} g;

// One 16-bit write fills the index port with the low byte and the data port after it with the high
// byte.
void gc(uint8_t index, uint8_t value) { pc::out16(0x3CE, static_cast<uint16_t>(value << 8 | index)); }

// One pixel through set/reset and the bit mask; the read loads the latches
// so that the other seven pixels of the byte stay as they are.
void plot(int x, int y)
{
    // Eighty bytes make a row: on page 1, x 10 and y 2 give 32768 + 160 + 1 = 32929, with mask
    // 0x20.
    const uint16_t offset = static_cast<uint16_t>(g.active * page_size + y * 80 + x / 8);
    gc(8, static_cast<uint8_t>(0x80 >> (x & 7)));
    (void)pc::vram_read(offset);
    // The value written does not choose the colour; set/reset supplies it on all four planes, as
    // line has arranged.
    pc::vram_write(offset, 0xFF);
}

// One bit per border, so a non-zero AND of two codes means both ends lie beyond the same border
// and nothing can be visible.
enum : int { left_edge = 1, right_edge = 2, below = 4, above = 8 };
int outcode(int x, int y)
{
    int c = 0;
    if (x < 0) c |= left_edge;
    else if (x >= width) c |= right_edge;
    if (y < 0) c |= above;
    else if (y >= height) c |= below;
    return c;
}

// Cohen-Sutherland clipping to the screen; false when nothing is left.
bool clip(long& x1, long& y1, long& x2, long& y2)
{
    for (;;) {
        int c1 = outcode(static_cast<int>(x1), static_cast<int>(y1));
        int c2 = outcode(static_cast<int>(x2), static_cast<int>(y2));
        if (!(c1 | c2)) return true;
        if (c1 & c2) return false;
        // Each pass moves one outside end onto one border and tests again. From (-10, 0) to (10,
        // 20) the first end becomes (0, 10). The divisor cannot be 0, because the other end is not
        // beyond that same border.
        const int c = c1 ? c1 : c2;
        long x = 0, y = 0;
        if (c & above) {
            x = x1 + (x2 - x1) * (0 - y1) / (y2 - y1);
            y = 0;
        } else if (c & below) {
            x = x1 + (x2 - x1) * (height - 1 - y1) / (y2 - y1);
            y = height - 1;
        } else if (c & left_edge) {
            y = y1 + (y2 - y1) * (0 - x1) / (x2 - x1);
            x = 0;
        } else {
            y = y1 + (y2 - y1) * (width - 1 - x1) / (x2 - x1);
            x = width - 1;
        }
        if (c == c1) {
            x1 = x;
            y1 = y;
        } else {
            x2 = x;
            y2 = y;
        }
    }
}

}  // namespace

void initgraph(int* graphdriver, int* graphmode, const char*)
{
    if (*graphdriver == DETECT) {
        *graphdriver = VGA;
        *graphmode = 1;  // the two-page 640 x 350 mode is what this library offers
    }
    if (*graphdriver != EGA && *graphdriver != VGA) {
        g.result = grInvalidDriver;
        return;
    }
    if (*graphmode != EGAHI && !(*graphdriver == VGA && *graphmode == 1)) {
        g.result = grInvalidMode;
        return;
    }
    pc::bios_set_mode(0x10);
    pc::Regs r;
    // Asks the BIOS which mode is now active, since setting a mode reports no failure by itself.
    r.ax = 0x0F00;
    pc::int86(0x10, r);
    if (r.al() != 0x10) {
        g.result = grNotDetected;
        *graphdriver = grNotDetected;
        return;
    }
    // A fresh record also drops an old error and a scan code still waiting to be read.
    g = State{};
    g.open = true;
    setactivepage(0);
    setvisualpage(0);
    setwritemode(COPY_PUT);
    setcolor(15);
}

int graphresult()
{
    // Reading clears the error, so a caller that needs the code twice must keep it.
    const int r = g.result;
    g.result = grOk;
    return r;
}

const char* grapherrormsg(int code)
{
    switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not started (call initgraph first)";
    case grNotDetected: return "No graphics display can be shown here";
    case grFileNotFound: return "Graphics driver not found";
    case grInvalidDriver: return "This graphics driver is not supported";
    case grNoLoadMem: return "Not enough memory for the graphics driver";
    case grInvalidMode: return "This graphics mode is not supported";
    default: return "Graphics error";
    }
}

int getmaxx() { return width - 1; }
int getmaxy() { return height - 1; }

void closegraph()
{
    if (!g.open) return;
    // Set/reset and the bit mask go back to neutral before the text mode is set.
    gc(3, 0);
    gc(1, 0);
    gc(8, 0xFF);
    pc::bios_set_mode(3);
    g.open = false;
}

void setactivepage(int page) { g.active = page & 1; }

void setvisualpage(int page)
{
    // The display start takes two registers, high byte first: page 1 starts at 0x8000 and sends
    // 0x800C, then 0x000D.
    const uint16_t start = static_cast<uint16_t>((page & 1) * page_size);
    pc::out16(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
    pc::out16(0x3D4, static_cast<uint16_t>(((start & 0xFF) << 8) | 0x0D));
}

void setwritemode(int mode) { g.write_mode = mode == XOR_PUT ? XOR_PUT : COPY_PUT; }

void cleardevice()
{
    if (!g.open) {
        g.result = grNoInitGraph;
        return;
    }
    pc::out16(0x3C4, 0x0F02);
    gc(5, 0);
    gc(3, 0);
    gc(1, 0);
    gc(8, 0xFF);
    // A page uses 28,000 of its 32,768 bytes, so clearing one leaves the other alone.
    pc::vram_fill(static_cast<uint16_t>(g.active * page_size), 0, 80 * height);
}

void setcolor(int color) { g.colour = color & 15; }
int getcolor() { return g.colour; }

void setlinestyle(int linestyle, unsigned upattern, int)
{
    switch (linestyle) {
    case DOTTED_LINE: g.pattern = 0xCCCC; break;
    case CENTER_LINE: g.pattern = 0xFC78; break;
    case DASHED_LINE: g.pattern = 0xF8F8; break;
    case USERBIT_LINE: g.pattern = static_cast<uint16_t>(upattern); break;
    default: g.pattern = 0xFFFF; break;
    }
}

void line(int x1, int y1, int x2, int y2)
{
    if (!g.open) {
        g.result = grNoInitGraph;
        return;
    }
    long ax = x1, ay = y1, bx = x2, by = y2;
    if (!clip(ax, ay, bx, by)) return;
    pc::out16(0x3C4, 0x0F02);
    gc(5, 0);
    gc(0, static_cast<uint8_t>(g.colour));
    gc(1, 0x0F);
    // In XOR mode the colour is combined with the latched pixels, so drawing the same line again
    // removes it.
    gc(3, g.write_mode == XOR_PUT ? 0x18 : 0x00);
    long dx = bx > ax ? bx - ax : ax - bx, dy = by > ay ? by - ay : ay - by;
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    long err = dx - dy;
    int step = 0;
    for (;;) {
        // The 16-bit pattern repeats from its top bit, counted from the clipped start of the line
        // rather than the requested one.
        if (g.pattern & (0x8000 >> (step & 15))) plot(static_cast<int>(ax), static_cast<int>(ay));
        ++step;
        // Tested after plotting, so the last point is included and a line of zero length still
        // gives one pixel.
        if (ax == bx && ay == by) break;
        const long e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            ax += sx;
        }
        if (e2 < dx) {
            err += dx;
            ay += sy;
        }
    }
    // Later video memory writes expect the controller without set/reset and with every bit
    // enabled.
    gc(1, 0);
    gc(3, 0);
    gc(8, 0xFF);
}

// The second half of a key without a character is waiting too.
int kbhit() { return g.pending_scan >= 0 || pc::bioskey(1) != 0; }

int getch()
{
    if (g.pending_scan >= 0) {
        const int s = g.pending_scan;
        g.pending_scan = -1;
        return s;
    }
    const int key = pc::bioskey(0);
    const int ch = key & 0xFF;
    // A key word of 0x3B00 returns 0 now and 0x3B on the next call, before any new key is fetched.
    if (ch == 0) g.pending_scan = (key >> 8) & 0xFF;
    return ch;
}
