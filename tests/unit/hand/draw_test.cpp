// The hand demo's projection and wireframes on the emulated EGA pages: the
// projection of the start view, lines at the eye's depth, the back-face
// test, the room, the finger poses and exclusive-or drawing.
#include <gtest/gtest.h>

#include <array>

#include "hand/bgi_hand.h"
#include "pc/graphics.h"
#include "pc/machine.h"

namespace {

// The EGA colour of a shown pixel (the attribute palette is the standard one).
int colour_at(const pc::Picture& p, int x, int y)
{
    constexpr int ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    const int dac = p.at(x, y);
    for (int c = 0; c < 16; ++c)
        if (ega[c] == dac) return c;
    return -1;
}

pc::Picture shown() { return pc::Machine::get().vga().picture(true); }

int lit_pixels(const pc::Picture& p)
{
    int n = 0;
    for (uint8_t v : p.pixels) n += v != 0;
    return n;
}

struct Screen {
    int16_t x, y;
};

Screen project(int x, int y, int z)
{
    Screen s{-1, -1};
    EXPECT_EQ(Calc_Coord(&s.x, &s.y, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)), 1);
    return s;
}

struct Draw : ::testing::Test {
    void SetUp() override
    {
        Disp_Init();
        setactivepage(0);
        setvisualpage(0);
        setwritemode(COPY_PUT);
        cleardevice();
    }
    void TearDown() override { Disp_Exit(); }
};

TEST_F(Draw, StartViewProjectsTheRoom)
{
    EXPECT_EQ(BGI_Width, 639);
    EXPECT_EQ(BGI_Height, 349);
    EXPECT_EQ(Draw_Xscale, 12);
    EXPECT_EQ(Draw_Yscale, 6);
    EXPECT_EQ(Draw_Xoff, 332);
    EXPECT_EQ(Draw_Yoff, 196);
    struct Case { int x, y, z, sx, sy; };
    const Case cases[] = {
        {0, 0, 0, 296, 171},
        {128, 128, 128, 403, 118},
        {-128, -128, 128, 217, 210},
        // -5266.7 and -2633.3 are cut towards zero before the division by 10.
        {-128, -128, -128, -194, 416},
    };
    for (const Case& c : cases) {
        const Screen s = project(c.x, c.y, c.z);
        EXPECT_EQ(s.x, c.sx) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(s.y, c.sy) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(Draw, APointAtTheEyesDepthIsNotProjectedNorDrawn)
{
    int16_t x = 7, y = 9;
    EXPECT_EQ(Calc_Coord(&x, &y, 0, 0, Draw_Center.z), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    setcolor(15);
    Draw_Line(0, 0, Draw_Center.z, 0, 0, 0);
    Draw_Line(10, 10, 10, -20, 5, Draw_Center.z);
    EXPECT_EQ(lit_pixels(shown()), 0);
    Draw_Line(10, 10, 10, -20, 5, 0);
    EXPECT_GT(lit_pixels(shown()), 0) << "an ordinary line is drawn";
}

TEST_F(Draw, PointsNearTheEyeAreHeldAtTheSixteenBitLimit)
{
    // One unit in front of the eye the screen position is far beyond 16 bits;
    // it stays on its side instead of wrapping round.
    const Screen s = project(300, 1000, Draw_Center.z + 1);
    EXPECT_EQ(s.x, 32767);
    EXPECT_EQ(s.y, -32768);
}

TEST_F(Draw, BackFaceTestFlagsTheEdgesOfFacesTowardsTheEye)
{
    // The cube at the room's centre, seen from the start view: faces 1, 3 and
    // 5 pass. Edge 3 lies between face 0 (turned away) and face 5: flagged.
    // Edge 8 lies between faces 0 and 2, both turned away.
    constexpr std::array<int16_t, 12> want = {1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1};
    std::array<int16_t, 12> flags;
    flags.fill(7);
    Calc_Visible(flags.data(), 12, CubePoly.data(), 6, 0, 0, 0, 0, 0);
    EXPECT_EQ(flags, want);
    // The view vector takes the object's z as it is, not negated as for
    // drawing: a cube at z -300 counts as lying behind the eye, so face 4
    // passes instead of face 5.
    Calc_Visible(flags.data(), 12, CubePoly.data(), 6, 0, 0, -300, 0, 0);
    EXPECT_EQ(flags[7], 1) << "face 4 (edges 7 4 5 6) passes";
    EXPECT_EQ(flags[3], 0) << "faces 0 and 5 (edge 3) both fail";
    EXPECT_EQ(flags[9], 1) << "face 1 still passes";
}

TEST_F(Draw, ModelTablesAreTheFixedOnes)
{
    EXPECT_EQ(HandVertex[1].x, -24);
    EXPECT_EQ(HandVertex[11].z, -28);
    EXPECT_EQ(HandLines[12].a, 6);
    EXPECT_EQ(HandLines[12].b, 0);
    EXPECT_EQ(HandPoly[7].n.x, -7);
    EXPECT_EQ(HandPoly[7].n.z, -3);
    EXPECT_EQ(HandPoly[7].c.z, -14);
    EXPECT_EQ(HandPoly[2].edge[4], -1);
    EXPECT_EQ(FingerVertex[6 * 2 + 2].y, 30);
    EXPECT_EQ(FingerVertex[6 * 3 + 1].z, 20);
    EXPECT_EQ(FingerLines[6].a, 1);
    EXPECT_EQ(FingerLines[6].b, 4);
    EXPECT_EQ(FingerLines[7].a, FingerLines[7].b);
    EXPECT_EQ(CubePoly[4].c.y, -4) << "face 4's centre lies on the y axis";
    EXPECT_EQ(CubePoly[5].edge[0], 1);
}

TEST_F(Draw, RoomIsBlueWithDottedCentreLines)
{
    Draw_Mesh();
    const pc::Picture p = shown();
    // The back wall's corners and its solid top edge.
    for (const Screen s : {Screen{403, 118}, Screen{217, 118}, Screen{217, 210}, Screen{403, 210}})
        EXPECT_EQ(colour_at(p, s.x, s.y), 1) << s.x << "," << s.y;
    for (int x = 217; x <= 403; ++x) ASSERT_EQ(colour_at(p, x, 118), 1) << x;
    // The back wall's dotted vertical centre line, x = 0 at z = 128.
    const Screen top = project(0, 128, 128), bottom = project(0, -128, 128);
    ASSERT_EQ(top.x, bottom.x);
    int on = 0, off = 0;
    for (int y = top.y + 1; y < bottom.y; ++y) (colour_at(p, top.x, y) == 1 ? on : off)++;
    EXPECT_GT(on, 20);
    EXPECT_GT(off, 20);
    // Every pixel drawn is blue, and the style is solid again afterwards.
    for (uint8_t v : p.pixels) ASSERT_TRUE(v == 0 || v == 1);
    setcolor(15);
    cleardevice();
    line(0, 5, 31, 5);
    const pc::Picture after = shown();
    int solid = 0;
    for (int x = 0; x < 32; ++x) solid += after.at(x, 5) != 0;
    EXPECT_EQ(solid, 32);
}

// Where the tip of finger f lies in pose p for a glove at (60, 0, 0) with
// roll 0 (model y mirrored) and the hand turned a quarter (gstat1 3: model
// (x, y, z) to (-z, y, x)), so that the fingers are seen from the side.
Screen finger_tip(int f, int pose)
{
    constexpr int tip_y[4] = {0, 18, 30, 30}, tip_z[4] = {40, 35, 25, 4};
    const int x = f < 3 ? -4 + 12 * f - 12 : -28;
    const int z = tip_z[pose] + (f < 3 ? 12 : 0);
    return project(60 - z, -tip_y[pose], x);
}

TEST_F(Draw, FingersTakeTheirBendPoseFromTheFingerBits)
{
    struct Case { int fingers; std::array<int, 4> pose; };
    const Case cases[] = {
        {0xFF, {3, 3, 3, 3}},
        {0x00, {0, 0, 0, 0}},
        {0x30, {3, 0, 0, 0}},
        {0x1B, {1, 2, 3, 0}},  // finger 0 from bits 5-4, 1 from 3-2, 2 from 1-0, the thumb from 7-6
        {0x80, {0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        GLOVE_DATA g;
        Glove_Init(&g);
        g.x = 60;
        g.gstat1 = 3;
        g.fingers = static_cast<int8_t>(c.fingers);
        setcolor(15);
        for (int16_t f = 0; f < 4; ++f) {
            cleardevice();
            Draw_Finger(&g, f);
            const pc::Picture p = shown();
            for (int pose = 0; pose < 4; ++pose) {
                const Screen s = finger_tip(f, pose);
                EXPECT_EQ(colour_at(p, s.x, s.y) == 15, pose == c.pose[f])
                    << "fingers " << std::hex << c.fingers << std::dec << " finger " << f << " pose " << pose;
            }
        }
    }
}

TEST_F(Draw, HandAndCubeDrawnTwiceInExclusiveOrLeaveTheRoom)
{
    Draw_Mesh();
    const pc::Picture room = shown();
    setwritemode(XOR_PUT);
    GLOVE_DATA g;
    Glove_Init(&g);
    g.x = 40;
    g.y = -60;
    g.z = 90;
    g.rot = 4;
    g.fingers = 0x5A;
    CUBE c;
    Cube_Init(&c);
    c.x = -100;
    c.rot = 7;
    Draw_Glove(&g);
    Draw_Cube(&c);
    const pc::Picture drawn = shown();
    EXPECT_NE(drawn.pixels, room.pixels);
    int white = 0, red = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            white += colour_at(drawn, x, y) == 15;
            red += colour_at(drawn, x, y) == 12;
        }
    EXPECT_GT(white, 50);
    EXPECT_GT(red, 20);
    Draw_Glove(&g);
    Draw_Cube(&c);
    EXPECT_EQ(shown().pixels, room.pixels);
}

TEST_F(Draw, FloorMarkIsASquareUnderThePoint)
{
    setcolor(15);
    Draw_Project(20, 50, 5);
    const pc::Picture p = shown();
    // Corners (x +- 5, -128, -z +- 5).
    for (const int dx : {-5, 5})
        for (const int dz : {-5, 5}) {
            const Screen s = project(20 + dx, -128, -50 + dz);
            EXPECT_EQ(colour_at(p, s.x, s.y), 15) << dx << " " << dz;
        }
    const Screen far = project(20, -128, 50);
    EXPECT_EQ(colour_at(p, far.x, far.y), 0) << "the mark lies at -z";
}

}  // namespace
