// The BGI-style graphics library of the PC's run-time, for the 16-colour
// EGA high-resolution mode: 640 x 350 pixels, 16 colours, two pages. It
// draws through the VGA registers as the library's EGA/VGA driver does.
#pragma once

// Drivers and modes.
enum { DETECT = 0, EGA = 3, VGA = 9 };
enum { EGALO = 0, EGAHI = 1 };
// Results.
enum {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grInvalidMode = -10,
    grError = -11,
};
// Write modes, line styles and widths.
enum { COPY_PUT = 0, XOR_PUT = 1 };
enum { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
enum { NORM_WIDTH = 1, THICK_WIDTH = 3 };

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();
const char* grapherrormsg(int errorcode);
int getmaxx();
int getmaxy();
void closegraph();
void setactivepage(int page);
void setvisualpage(int page);
void setwritemode(int mode);
void cleardevice();
void setcolor(int color);
int getcolor();
void setlinestyle(int linestyle, unsigned upattern, int thickness);
// A line between two points, both included, clipped to the screen.
void line(int x1, int y1, int x2, int y2);
