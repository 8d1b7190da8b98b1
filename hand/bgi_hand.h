// hand: a wireframe squash game for the Power Glove. A hand follows the
// glove inside a room drawn on two EGA pages; the user catches, carries,
// throws and hits a small cube that bounces off the walls. Coordinates are
// 16-bit integers in the glove's units; the room spans -128 to 128.
#pragma once

#include <array>
#include <cstdint>

#include "glovelink/pg_io.h"

// ---- Geometry ------------------------------------------------------------

// A point or a direction.
struct VECTOR {
    int16_t x, y, z;
};

// A line between vertex a and vertex b of a model.
struct EDGE {
    int16_t a, b;
};

// A face: its cnt edge numbers (unused slots -1), outward normal and centre,
// both in model coordinates.
struct POLY {
    int16_t cnt;
    int16_t edge[6];
    VECTOR n;
    VECTOR c;
};

// ---- Models ----------------------------------------------------------------

extern const std::array<VECTOR, 12> HandVertex;    // the palm
extern const std::array<EDGE, 18> HandLines;
extern const std::array<POLY, 8> HandPoly;
extern const std::array<VECTOR, 24> FingerVertex;  // pose p, vertex i at 6p + i
extern const std::array<EDGE, 8> FingerLines;      // ended by a pair with equal ends
extern const std::array<VECTOR, 8> CubeVertex;
extern const std::array<EDGE, 12> CubeLines;
extern const std::array<POLY, 6> CubePoly;

// ---- The cube ----------------------------------------------------------------

struct CUBE {
    int16_t x, y, z;     // centre
    int16_t rot;         // roll, 0 to 11
    int16_t vx, vy, vz;  // velocity per frame
    int16_t vr;          // change of rot per frame, taken modulo 12
    int16_t grab;        // 1 while the hand holds the cube
};

extern int32_t Cube_Dist;  // squared hand-cube distance at the last registered hit
extern int16_t Cube_Refl;  // 2 while a hand contact is registered
extern int16_t Cube_Dir;   // side of the palm at the last hit: 1, -1, or 0
extern int16_t Cube_Auto;  // 0: no automatic return; else 1 + wall bounces since the last contact

// The starting state: below the room's centre, moving up at 5 per frame.
void Cube_Init(CUBE* cube);
// Advances the cube by one frame against the hand's motion from pre to glove.
void Cube_Simulate(const GLOVE_DATA* glove, const GLOVE_DATA* pre, CUBE* cube);

// ---- Vector helpers ----------------------------------------------------------

void Vec_Set(VECTOR* v, int16_t x, int16_t y, int16_t z);
void Vec_Copy(VECTOR* d, const VECTOR* s);
void Vec_Trans(VECTOR* v, int16_t x, int16_t y, int16_t z);
// Each component times scale / 10, truncated.
void Vec_Scale(VECTOR* v, int16_t scale);
int32_t Vec_Dot(const VECTOR* a, const VECTOR* b);
// A turn about y by 30 degrees * rot + 180 degrees (rot 6 leaves v alone).
void Vec_YRot(VECTOR* v, int16_t rot);
// A turn about z by 30 degrees * rot, then y negated.
void Vec_ZRot(VECTOR* v, int16_t rot);

// ---- Projection and drawing -----------------------------------------------------

extern VECTOR Draw_Center;   // the eye
extern int16_t Draw_Xscale;  // tenths of a pixel per unit
extern int16_t Draw_Yscale;
extern int16_t Draw_Xoff;
extern int16_t Draw_Yoff;

// Projects a point to the screen; 0 (and nothing stored) when it lies at
// the eye's depth, else 1.
int16_t Calc_Coord(int16_t* x, int16_t* y, int16_t xc, int16_t yc, int16_t zc);
// A line between two points in space; not drawn when an end cannot be projected.
void Draw_Line(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2);
// One model edge, turned by zrot then yrot and placed at (x, y, -z).
void Draw_Edge(const EDGE* edge, const VECTOR* vertex, int16_t x, int16_t y, int16_t z, int16_t zrot,
               int16_t yrot);
// Flags the edges of the faces turned towards the eye.
void Calc_Visible(int16_t* flags, int16_t nflags, const POLY* poly, int16_t npoly, int16_t x, int16_t y,
                  int16_t z, int16_t zrot, int16_t yrot);
// The square mark of half-size s on the floor under (x, ., z).
void Draw_Project(int16_t x, int16_t z, int16_t s);
// The room: floor, ceiling, side and back walls with dotted centre lines.
void Draw_Mesh();
// Finger f (0 to 2, 3 the thumb) in the bend pose the glove reports.
void Draw_Finger(const GLOVE_DATA* glove, int16_t f);
void Draw_Glove(const GLOVE_DATA* glove);
void Draw_Cube(const CUBE* cube);

// ---- Program, display and glove ---------------------------------------------------

extern int16_t Draw_Redraw;     // view changed: redraw both pages
extern int16_t Glove_Deglitch;  // filter the glove samples
extern int16_t BGI_Page;        // the page being drawn; the other one is shown
extern int16_t BGI_Width;       // largest x of the graphics mode
extern int16_t BGI_Height;      // largest y

// The program: banner, graphics, main loop; the exit code.
int Hand_Main();

void Disp_Init();
void Disp_Exit();
void Disp_Flip();
void Disp_Redraw();

// The main loop, until glove key 0x0A or a key on the PC keyboard.
void Glove_Demo();
void Glove_Init(GLOVE_DATA* glove);
// The next sample into the record; unchanged when none came.
void Glove_Read(GLOVE_DATA* glove);
// Depth times 3, limited to +-127.
void Glove_ScaleZ(GLOVE_DATA* glove);
// Carries out the keypad code held in the record.
void Glove_Keys(GLOVE_DATA* glove, CUBE* cube);
