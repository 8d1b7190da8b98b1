// padmap: draws the picture of the gamepad glove's mapping for the README
// (docs/gamepad/mapping.png), a pad seen from above with each control's
// job beside it, in the BIOS font of the emulated PC.
//
// usage: padmap out.png
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/usage.h"
#include "pc/font8x8.h"
#include "pc/host/snapshot.h"

namespace {

constexpr int width = 880, height = 400;
// Everything is drawn this far right of where the code places it.
constexpr int shift = 80;
// The values are palette indices: their order must match the rows of `colours` in main.
enum Colour : uint8_t { background, body, outline, control, text, accent };

// The drawing functions all end in `dot`, which writes here. Its bounds check uses width and
// height, so `pixels` must have its full size before anything is drawn.
pc::Picture pic;

// The one place that adds `shift`. Points outside the picture are dropped, so callers need not
// clip.
void dot(int x, int y, uint8_t c)
{
    x += shift;
    if (x >= 0 && y >= 0 && x < width && y < height) pic.pixels[static_cast<size_t>(y) * width + x] = c;
}

// Bresenham's line in any direction, both ends included. `err` weighs the steps in x against those
// in y: (0,0) to (3,1) gives (0,0), (1,0), (2,1), (3,1).
void line(int x0, int y0, int x1, int y1, uint8_t c)
{
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        dot(x0, y0, c);
        if (x0 == x1 && y0 == y1) return;
        // Taken once before either step, so that both tests see the same error; a diagonal move
        // passes both.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// An ellipse, filled with `fill` and edged with `edge`.
void ellipse(int cx, int cy, int rx, int ry, uint8_t fill, uint8_t edge)
{
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x) {
            // d is 0 at the centre and 1 on the rim. The edge begins at 0.86, about 93% of the way
            // out, so it grows with the size: one pixel at radius 11, six at radius 80, measured
            // along an axis.
            const double d = (double(x) * x) / (double(rx) * rx) + (double(y) * y) / (double(ry) * ry);
            if (d <= 1.0) dot(cx + x, cy + y, d > 0.86 ? edge : fill);
        }
}

void box(int x0, int y0, int x1, int y1, uint8_t fill, uint8_t edge)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) dot(x, y, (y == y0 || y == y1 || x == x0 || x == x1) ? edge : fill);
}

void write(int x, int y, const std::string& s, uint8_t c, int scale = 1)
{
    // A glyph is eight bytes, top row first, with the leftmost pixel in the high bit. The unsigned
    // type keeps the table index from going negative. Clear bits draw nothing, so what lies below
    // shows through.
    for (unsigned char ch : s) {
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b)
                if (pc::font8x8[ch * 8 + r] & (0x80 >> b))
                    for (int i = 0; i < scale; ++i)
                        for (int j = 0; j < scale; ++j) dot(x + b * scale + j, y + r * scale + i, c);
        x += 8 * scale;
    }
}

// A label with a leader line from the control at (cx, cy) to the text.
void label(int cx, int cy, int tx, int ty, const std::string& s, bool right_aligned = false)
{
    // Valid for scale 1, at 8 pixels a character. A right-aligned text of 22 characters ending at
    // 165 starts at -11, which `shift` brings to column 69.
    const int w = static_cast<int>(s.size()) * 8;
    const int x = right_aligned ? tx - w : tx;
    line(cx, cy, right_aligned ? tx + 2 : tx - 2, ty + 4, accent);
    write(x, ty, s, text);
}

}  // namespace

int main(int argc, char** argv)
{
    pc::answer_help(argc, argv, "padmap",
                    "Usage: padmap out.png\n"
                    "Draws the picture of the gamepad glove's mapping (which control of a pad moves what of\n"
                    "the glove) as a PNG, as the README shows it.\n"
                    "  --help, --version\n");
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: padmap out.png\n");
        return 2;
    }
    pic.width = width;
    pic.height = height;
    pic.graphics = true;
    // Comes before the first drawing call. Later shapes cover earlier ones, so the order from here
    // on runs from the pad's body to the labels.
    pic.pixels.assign(static_cast<size_t>(width) * height, background);
    const uint8_t colours[][3] = {{4, 6, 12}, {16, 18, 24}, {44, 46, 52}, {28, 30, 38}, {60, 60, 56}, {60, 40, 10}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) pic.palette[i * 3 + k] = colours[i][k];

    // Taking `shift` off again puts the title at column 16 of the picture.
    write(16 - shift, 12, "The gamepad glove", text, 2);
    // The pad: two grips and a body between them.
    ellipse(250, 250, 80, 100, body, outline);
    ellipse(470, 250, 80, 100, body, outline);
    // Edged in the body's own colour, so that it hides the inner outlines of the grips without
    // drawing a seam; the line after it restores the outline along the top.
    box(250, 160, 470, 280, body, body);
    line(250, 160, 470, 160, outline);
    // Shoulders and triggers.
    box(215, 128, 300, 150, control, outline);
    box(420, 128, 505, 150, control, outline);
    box(225, 104, 290, 124, control, outline);
    box(430, 104, 495, 124, control, outline);
    write(250, 135, "LB", text);
    write(455, 135, "RB", text);
    write(250, 110, "LT", text);
    write(455, 110, "RT", text);
    // Sticks, d-pad, face buttons, Back and Start.
    ellipse(265, 205, 26, 26, control, outline);
    ellipse(410, 270, 26, 26, control, outline);
    box(300, 262, 316, 302, control, outline);
    box(288, 274, 328, 290, control, outline);
    const struct { int x, y; const char* name; } faces[] = {{475, 235, "A"}, {500, 210, "B"}, {450, 210, "X"}, {475, 185, "Y"}};
    for (const auto& f : faces) {
        ellipse(f.x, f.y, 11, 11, control, outline);
        write(f.x - 3, f.y - 3, f.name, text);
    }
    box(330, 200, 350, 212, control, outline);
    box(370, 200, 390, 212, control, outline);
    write(314, 188, "Back", text);
    write(366, 188, "Start", text);

    // The first pair is where the leader leaves the control, here the middle of LT's left edge. A
    // control moved above needs its label's numbers changed too.
    label(225, 114, 165, 60, "LT: hand nearer (z up)", true);
    label(495, 114, 520, 60, "RT: into the room (z down)");
    label(215, 139, 165, 88, "LB: wrist a step back", true);
    label(505, 139, 520, 88, "RB: wrist a step on");
    label(240, 205, 165, 200, "left stick: x and y", true);
    // Continuation lines have no leader, so they are right-aligned by hand: the 20 is the length
    // of the text and must change with it.
    write(165 - 20 * 8, 212, "at a rate, dead zone", text);
    label(294, 290, 165, 300, "d-pad: keypad arrows", true);
    write(165 - 22 * 8, 312, "up 12 right 13 left 14", text);
    write(165 - 7 * 8, 324, "down 15", text);
    label(336, 212, 165, 245, "Back held: number keys", true);
    label(436, 270, 380, 360, "right stick: x rolls the wrist, y moves z");
    label(380, 165, 520, 130, "Start: centre 0x82 (catch)");
    label(511, 210, 562, 180, "A fist   B grab");
    write(562, 192, "X point  Y thumb", text);
    write(562, 204, "(held together,", text);
    write(562, 216, " the bends add up)", text);

    std::string error;
    // Failure to write gives status 1, a wrong call status 2.
    if (!pc::write_png(pic, argv[1], &error)) {
        std::fprintf(stderr, "padmap: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
