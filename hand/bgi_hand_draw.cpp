// The hand demo's wireframes: vector helpers, the central projection from
// the eye, the back-face test, the room, the hand with its fingers and the
// cube, and the fixed model tables.
#include <array>
#include <cstddef>

#include "hand/bgi_hand.h"
#include "pc/graphics.h"

// Turns small integer models into lines on the current graphics page. Draw_Glove and Draw_Cube ask
// Calc_Visible which edges border a face turned towards the eye; Draw_Edge turns and places those
// edges, and Draw_Line projects both ends through Calc_Coord. The room and the floor marks skip
// the turning and go straight to Draw_Line. The projection shares the eye, scales and offsets
// below with BGI_Height, so these must be set before drawing. An object's z grows towards the eye,
// a projected point's z away from it, hence the sign changes between them.
VECTOR Draw_Center = {30, 30, -200};
// Screen scales and offsets, set for the graphics mode by Disp_Init.
int16_t Draw_Xscale = 0;
int16_t Draw_Yscale = 0;
int16_t Draw_Xoff = 0;
// Counted upwards from the bottom of the screen: a point at the eye's height lands on row
// BGI_Height - Draw_Yoff.
int16_t Draw_Yoff = 0;

// ---- Models ----

constexpr std::array<VECTOR, 12> HandVertex = {{
    {-12, 6, -28}, {-24, 6, 0}, {-16, 6, 4}, {-16, 6, 12}, {16, 6, 12}, {12, 6, -28},
    {-12, -6, -28}, {-24, -6, 0}, {-16, -6, 4}, {-16, -6, 12}, {16, -6, 12}, {12, -6, -28},
}};

// Edges 0 to 5 run round the y = 6 outline, 6 to 11 round the y = -6 outline, and edge 12 + i
// joins vertex i to vertex i + 6. HandPoly refers to edges by these positions, so reordering them
// breaks the visibility test.
constexpr std::array<EDGE, 18> HandLines = {{
    {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {6, 7}, {7, 8}, {8, 9},
    {9, 10}, {10, 11}, {11, 6}, {6, 0}, {1, 7}, {2, 8}, {3, 9}, {4, 10}, {5, 11},
}};

// Normals need not have unit length, because only the sign of their dot product is used: (-7, 0,
// -3) simply stands square to the slanted edge 0.
constexpr std::array<POLY, 8> HandPoly = {{
    {6, {0, 1, 2, 3, 4, 5}, {0, 1, 0}, {0, 6, -8}},
    {6, {6, 7, 8, 9, 10, 11}, {0, -1, 0}, {0, -6, -8}},
    {4, {5, 17, 11, 12, -1, -1}, {0, 0, -1}, {0, 0, -28}},
    {4, {4, 17, 10, 16, -1, -1}, {1, 0, 0}, {12, 0, -8}},
    {4, {3, 16, 9, 15, -1, -1}, {0, 0, 1}, {0, 0, 12}},
    {4, {2, 14, 8, 15, -1, -1}, {-1, 0, 0}, {-16, 0, 8}},
    {4, {1, 13, 7, 14, -1, -1}, {0, 0, 1}, {-20, 0, 2}},
    {4, {0, 12, 6, 13, -1, -1}, {-7, 0, -3}, {-18, 0, -14}},
}};

// Four bend poses of six vertices each, straight (0) to fully bent (3).
constexpr std::array<VECTOR, 24> FingerVertex = {{
    {-4, 0, 0}, {-4, 0, 20}, {-4, 0, 40}, {4, 0, 40}, {4, 0, 20}, {4, 0, 0},
    {-4, 0, 0}, {-4, 0, 20}, {-4, 18, 35}, {4, 18, 35}, {4, 0, 20}, {4, 0, 0},
    {-4, 0, 0}, {-4, 6, 25}, {-4, 30, 25}, {4, 30, 25}, {4, 6, 25}, {4, 0, 0},
    {-4, 0, 0}, {-4, 15, 20}, {-4, 30, 4}, {4, 30, 4}, {4, 15, 20}, {4, 0, 0},
}};

// Ended by a pair with equal ends.
constexpr std::array<EDGE, 8> FingerLines = {{
    {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 4}, {0, 0},
}};

constexpr std::array<VECTOR, 8> CubeVertex = {{
    {4, 4, 4}, {4, -4, 4}, {-4, -4, 4}, {-4, 4, 4}, {4, 4, -4}, {4, -4, -4}, {-4, -4, -4}, {-4, 4, -4},
}};

// Two rings of four edges, then the four that join them; CubePoly holds indices into this order.
constexpr std::array<EDGE, 12> CubeLines = {{
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
}};

constexpr std::array<POLY, 6> CubePoly = {{
    {4, {3, 8, 7, 11, -1, -1}, {0, 1, 0}, {0, 4, 0}},
    {4, {9, 5, 10, 1, -1, -1}, {0, -1, 0}, {0, -4, 0}},
    {4, {0, 9, 4, 8, -1, -1}, {1, 0, 0}, {4, 0, 0}},
    {4, {10, 6, 11, 2, -1, -1}, {-1, 0, 0}, {-4, 0, 0}},
    {4, {7, 4, 5, 6, -1, -1}, {0, 0, -1}, {0, -4, 0}},
    {4, {1, 2, 3, 0, -1, -1}, {0, 0, 1}, {0, 4, 0}},
}};

namespace {

// A value kept in a 16-bit variable.
constexpr int16_t w16(int v) { return static_cast<int16_t>(v); }

// Table index of an angle in twelfths of a turn, whatever the glove sent.
constexpr int turn(int rot) { return ((rot % 12) + 12) % 12; }

// A 32-bit screen coordinate in a 16-bit variable, held at its limit
// rather than wrapped, so a point close to the eye cannot fold over.
int16_t saturate16(int32_t v)
{
    // A plain cast would turn 40000 into -25536 and throw the point to the opposite side of the
    // screen.
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

}  // namespace

// ---- Vector helpers ----

void Vec_Set(VECTOR* v, int16_t x, int16_t y, int16_t z)
{
    v->x = x;
    v->y = y;
    v->z = z;
}

void Vec_Copy(VECTOR* d, const VECTOR* s) { *d = *s; }

void Vec_Trans(VECTOR* v, int16_t x, int16_t y, int16_t z)
{
    // The sums wrap at 16 bits; nothing here limits them to the room.
    v->x = w16(v->x + x);
    v->y = w16(v->y + y);
    v->z = w16(v->z + z);
}

void Vec_Scale(VECTOR* v, int16_t scale)
{
    // The product is formed as an int before the division, so a scale of 100 multiplies by 10 and
    // a scale of 1 divides by 10, dropping the fraction towards zero (-19 gives -1).
    v->x = w16(v->x * scale / 10);
    v->y = w16(v->y * scale / 10);
    v->z = w16(v->z * scale / 10);
}

int32_t Vec_Dot(const VECTOR* a, const VECTOR* b)
{
    return static_cast<int32_t>(a->x) * b->x + static_cast<int32_t>(a->y) * b->y +
           static_cast<int32_t>(a->z) * b->z;
}

void Vec_YRot(VECTOR* v, int16_t rot)
{
    static constexpr int16_t Sin[12] = {0, -50, -86, -100, -86, -50, 0, 50, 86, 100, 86, 50};
    static constexpr int16_t Cos[12] = {-100, -86, -50, 0, 50, 86, 100, 86, 50, 0, -50, -86};
    // The tables hold hundredths and start half a turn round, which is why rot 0 turns (x, z) into
    // (-x, -z).
    const int sn = Sin[turn(rot)], cs = Cos[turn(rot)];
    // Each product is divided on its own, both from the old components.
    const int16_t x = w16(v->z * sn / 100 + v->x * cs / 100);
    const int16_t z = w16(v->z * cs / 100 - v->x * sn / 100);
    v->x = x;
    v->z = z;
}

// No rot leaves the vector alone: rot 0 gives (x, -y) and rot 6 gives (-x, y). Callers count on
// the flipped y, so models and normals must both pass through here.
void Vec_ZRot(VECTOR* v, int16_t rot)
{
    static constexpr int16_t Sin[12] = {0, -50, -86, -100, -86, -50, 0, 50, 86, 100, 86, 50};
    static constexpr int16_t Cos[12] = {-100, -86, -50, 0, 50, 86, 100, 86, 50, 0, -50, -86};
    const int sn = Sin[turn(rot)], cs = Cos[turn(rot)];
    // Both results are computed before either is stored, since each needs the old x and y. Short
    // vectors lose much to the truncation: a length of 1 at 86 hundredths becomes 0.
    const int16_t x = w16(v->y * sn / 100 - v->x * cs / 100);
    const int16_t y = w16(v->y * cs / 100 + v->x * sn / 100);
    v->x = x;
    v->y = y;
}

// ---- Projection ----

int16_t Calc_Coord(int16_t* x, int16_t* y, int16_t xc, int16_t yc, int16_t zc)
{
    const int32_t cz = Draw_Center.z;
    // Negative for points beyond the eye, as is cz, so the two signs cancel. With a scale of 10
    // and the eye at z -200, a point 100 units to its right lands 100 pixels from Draw_Xoff at zc
    // 0 and 200 pixels at zc -100.
    const int32_t depth = cz - zc;
    if (depth == 0) return 0;
    const int32_t sx = (static_cast<int32_t>(xc - Draw_Center.x) * cz * Draw_Xscale / depth) / 10 + Draw_Xoff;
    const int32_t sy = BGI_Height - ((static_cast<int32_t>(yc - Draw_Center.y) * cz * Draw_Yscale / depth) / 10 +
                                     Draw_Yoff);
    *x = saturate16(sx);
    *y = saturate16(sy);
    return 1;
}

void Draw_Line(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2)
{
    int16_t sx1, sy1, sx2, sy2;
    // A failed projection leaves the coordinates unset, so the line must be given up before they
    // are read.
    if (!Calc_Coord(&sx1, &sy1, x1, y1, z1)) return;
    if (!Calc_Coord(&sx2, &sy2, x2, y2, z2)) return;
    line(sx1, sy1, sx2, sy2);
}

void Draw_Edge(const EDGE* edge, const VECTOR* vertex, int16_t x, int16_t y, int16_t z, int16_t zrot,
               int16_t yrot)
{
    VECTOR a, b;
    // Works on copies because the vertices are shared by neighbouring edges and, for the palm and
    // cube, are constant tables.
    Vec_Copy(&a, &vertex[edge->a]);
    Vec_Copy(&b, &vertex[edge->b]);
    for (VECTOR* v : {&a, &b}) {
        // The model turns about its own origin before it is moved; moving first would swing it
        // round the room. Calc_Visible turns normals in the same z, y order, which keeps them
        // matched to the edges.
        Vec_ZRot(v, zrot);
        Vec_YRot(v, yrot);
        Vec_Trans(v, x, y, w16(-z));
    }
    Draw_Line(a.x, a.y, a.z, b.x, b.y, b.z);
}

void Calc_Visible(int16_t* flags, int16_t nflags, const POLY* poly, int16_t npoly, int16_t x, int16_t y,
                  int16_t z, int16_t zrot, int16_t yrot)
{
    for (int i = 0; i < nflags; ++i) flags[i] = 0;
    for (int f = 0; f < npoly; ++f) {
        const POLY& p = poly[f];
        VECTOR n = p.n;
        // Lengthens the normal tenfold so that it survives the integer turns: 1 * 86 / 100 would
        // be 0, but 10 * 86 / 100 is 8.
        Vec_Scale(&n, 100);
        Vec_ZRot(&n, zrot);
        Vec_YRot(&n, yrot);
        // The view vector takes the object's z as it is and the centre unturned.
        VECTOR w = Draw_Center;
        Vec_Trans(&w, w16(-(x + p.c.x)), w16(-(y + p.c.y)), w16(-(z + p.c.z)));
        // A face seen exactly edge-on counts as hidden. An edge shared by two faces is flagged as
        // soon as one of them is visible, and a hidden face never clears it.
        if (Vec_Dot(&n, &w) <= 0) continue;
        for (int e = 0; e < p.cnt && e < 6; ++e)
            if (p.edge[e] >= 0 && p.edge[e] < nflags) flags[p.edge[e]] = 1;
    }
}

// ---- Room, hand and cube ----

void Draw_Project(int16_t x, int16_t z, int16_t s)
{
    // Takes the object's own z and negates it as Draw_Edge does, so the mark stays beneath the
    // object.
    const int16_t x0 = w16(x - s), x1 = w16(x + s), z0 = w16(-z - s), z1 = w16(-z + s);
    Draw_Line(x0, -128, z0, x1, -128, z0);
    Draw_Line(x1, -128, z0, x1, -128, z1);
    Draw_Line(x1, -128, z1, x0, -128, z1);
    Draw_Line(x0, -128, z1, x0, -128, z0);
}

void Draw_Mesh()
{
    setcolor(1);
    // The passes at -128 and 128 draw the borders of the five surfaces, and the pass at 0 their
    // dotted centre lines. The side nearest the eye gets no lines of its own.
    for (const int16_t s : {-128, 0, 128}) {
        setlinestyle(s == 0 ? DOTTED_LINE : SOLID_LINE, 0, NORM_WIDTH);
        Draw_Line(s, -128, -128, s, -128, 128);
        Draw_Line(-128, -128, s, 128, -128, s);
        Draw_Line(-128, s, -128, -128, s, 128);
        Draw_Line(-128, -128, s, -128, 128, s);
        Draw_Line(s, -128, 128, s, 128, 128);
        Draw_Line(-128, s, 128, 128, s, 128);
        Draw_Line(128, s, -128, 128, s, 128);
        Draw_Line(128, -128, s, 128, 128, s);
        Draw_Line(s, 128, -128, s, 128, 128);
        Draw_Line(-128, 128, s, 128, 128, s);
    }
    // The line style is shared drawing state; without this reset, later lines would keep the last
    // style set here.
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void Draw_Finger(const GLOVE_DATA* glove, int16_t f)
{
    int p;
    VECTOR t;
    if (f < 3) {
        // Two bits per finger, finger 0 highest: fingers 0x1B gives the thumb pose 0 and fingers
        // 0, 1 and 2 the poses 1, 2 and 3.
        p = (glove->fingers >> (4 - 2 * f)) & 3;
        Vec_Set(&t, w16(12 * f - 12), 0, 12);
    } else {
        p = (glove->fingers >> 6) & 3;
        Vec_Set(&t, -24, 0, 0);
    }
    std::array<VECTOR, 6> v;
    for (int i = 0; i < 6; ++i) {
        v[i] = FingerVertex[6 * p + i];
        // The offset to the knuckle is added in model coordinates, before Draw_Edge turns
        // anything, so the finger stays attached to the palm at every angle.
        Vec_Trans(&v[i], t.x, t.y, t.z);
    }
    for (const EDGE& e : FingerLines) {
        if (e.a == e.b) break;
        Draw_Edge(&e, v.data(), glove->x, glove->y, glove->z, glove->rot, glove->gstat1);
    }
}

void Draw_Glove(const GLOVE_DATA* glove)
{
    setcolor(15);
    // Fingers are flat outlines drawn whole; only the palm goes through the face test.
    for (int16_t f = 0; f < 4; ++f) Draw_Finger(glove, f);
    std::array<int16_t, HandLines.size()> flags;
    Calc_Visible(flags.data(), w16(flags.size()), HandPoly.data(), w16(HandPoly.size()), glove->x, glove->y,
                 glove->z, glove->rot, glove->gstat1);
    for (std::size_t i = 0; i < HandLines.size(); ++i)
        if (flags[i])
            Draw_Edge(&HandLines[i], HandVertex.data(), glove->x, glove->y, glove->z, glove->rot, glove->gstat1);
    Draw_Project(glove->x, glove->z, 5);
}

void Draw_Cube(const CUBE* cube)
{
    setcolor(12);
    std::array<int16_t, CubeLines.size()> flags;
    // The face test and Draw_Edge must get the same roll, with 0 as the second angle, or the wrong
    // edges would be left out.
    Calc_Visible(flags.data(), w16(flags.size()), CubePoly.data(), w16(CubePoly.size()), cube->x, cube->y, cube->z,
                 cube->rot, 0);
    for (std::size_t i = 0; i < CubeLines.size(); ++i)
        if (flags[i]) Draw_Edge(&CubeLines[i], CubeVertex.data(), cube->x, cube->y, cube->z, cube->rot, 0);
    Draw_Project(cube->x, cube->z, 3);
}
