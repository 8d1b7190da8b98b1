// The squash cube: sub-steps, wall bounces, catching below the palm,
// holding and throwing, hits, the automatic return and the roll angle.
#include <gtest/gtest.h>

#include "hand/bgi_hand.h"

namespace {

GLOVE_DATA hand_at(int x, int y, int z, int rot = 0, int fingers = 0)
{
    GLOVE_DATA g;
    Glove_Init(&g);
    g.x = static_cast<int8_t>(x);
    g.y = static_cast<int8_t>(y);
    g.z = static_cast<int8_t>(z);
    g.rot = static_cast<int8_t>(rot);
    g.fingers = static_cast<int8_t>(fingers);
    return g;
}

CUBE cube_at(int x, int y, int z, int vx = 0, int vy = 0, int vz = 0)
{
    CUBE c{};
    c.x = static_cast<int16_t>(x);
    c.y = static_cast<int16_t>(y);
    c.z = static_cast<int16_t>(z);
    c.vx = static_cast<int16_t>(vx);
    c.vy = static_cast<int16_t>(vy);
    c.vz = static_cast<int16_t>(vz);
    return c;
}

constexpr int closed = 0x3F;

struct Cube : ::testing::Test {
    void SetUp() override
    {
        Cube_Dist = 250;
        Cube_Refl = 0;
        Cube_Dir = 0;
        Cube_Auto = 0;
    }
    // One frame with the hand still at g.
    static void frame(const GLOVE_DATA& g, CUBE* c) { Cube_Simulate(&g, &g, c); }
};

TEST_F(Cube, StartsBelowTheCentreMovingUp)
{
    CUBE c = cube_at(9, 9, 9, 9, 9, 9);
    c.grab = 1;
    c.rot = 4;
    c.vr = 3;
    Cube_Init(&c);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, -30);
    EXPECT_EQ(c.z, 0);
    EXPECT_EQ(c.vx, 0);
    EXPECT_EQ(c.vy, 5);
    EXPECT_EQ(c.vz, 0);
    EXPECT_EQ(c.rot, 0);
    EXPECT_EQ(c.vr, 0);
    EXPECT_EQ(c.grab, 0);
}

TEST_F(Cube, FrameEndsAtTheLastSubStep)
{
    const GLOVE_DATA far = hand_at(-100, 100, -100);
    CUBE c = cube_at(10, 20, 30);
    frame(far, &c);
    EXPECT_EQ(c.x, 10);
    EXPECT_EQ(c.y, 20);
    EXPECT_EQ(c.z, 30);
    // Five sub-steps 0 to 4 of 5: four units a frame.
    c = cube_at(0, 0, 0, 5, 0, 0);
    frame(far, &c);
    EXPECT_EQ(c.x, 4);
    frame(far, &c);
    EXPECT_EQ(c.x, 8);
    // The largest component sets the sub-steps: 3 * 4 / 5 is 2.
    c = cube_at(0, 0, 0, 5, -3, 1);
    frame(far, &c);
    EXPECT_EQ(c.x, 4);
    EXPECT_EQ(c.y, -2);
    EXPECT_EQ(c.z, 0);
}

TEST_F(Cube, WallTurnsTheCubeInsideTheFrame)
{
    const GLOVE_DATA far = hand_at(-100, 100, -100);
    CUBE c = cube_at(126, 0, 0, 5, 0, 0);
    frame(far, &c);
    // Sub-step 3 reaches 129: the cube restarts from 128 with vx -5.
    EXPECT_EQ(c.vx, -5);
    EXPECT_EQ(c.x, 124);
    // Two walls in the same sub-step, on the other side and in depth.
    c = cube_at(0, -126, 128, 0, -5, 2);
    frame(far, &c);
    EXPECT_EQ(c.vy, 5);
    EXPECT_EQ(c.y, -124);
    EXPECT_EQ(c.vz, -2);
    EXPECT_EQ(c.z, 127);
}

TEST_F(Cube, ClosingTheHandAboveTheCubeCatchesAndHoldsIt)
{
    GLOVE_DATA g = hand_at(0, 0, 0, 0, closed);
    CUBE c = cube_at(0, -10, 0);
    frame(g, &c);
    EXPECT_EQ(c.grab, 1);
    // It sits 15 units below the hand, turned as the hand.
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, -15);
    EXPECT_EQ(c.z, 0);
    EXPECT_EQ(c.rot, 0);
    // The hand rolls three steps: the palm point turns with it.
    GLOVE_DATA turned = g;
    turned.rot = 3;
    Cube_Simulate(&turned, &g, &c);
    EXPECT_EQ(c.grab, 1);
    EXPECT_EQ(c.x, -15);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.rot, 3);
    EXPECT_EQ(c.vr, 3);
    // Moving 20 units along x in a frame: twice that, limited to 25.
    GLOVE_DATA moved = turned;
    moved.x = 20;
    moved.y = -5;
    Cube_Simulate(&moved, &turned, &c);
    EXPECT_EQ(c.vx, 25);
    EXPECT_EQ(c.vy, -10);
    EXPECT_EQ(c.vz, 0);
    EXPECT_EQ(c.x, 5);
    // Turning back from 3 to 1 wraps the roll speed into 0 to 11.
    GLOVE_DATA back = moved;
    back.rot = 1;
    Cube_Simulate(&back, &moved, &c);
    EXPECT_EQ(c.vr, 10);
}

TEST_F(Cube, ClosingTheHandBelowTheCubeDoesNotCatchIt)
{
    const GLOVE_DATA g = hand_at(0, 0, 0, 0, closed);
    CUBE c = cube_at(0, 10, 0);
    frame(g, &c);
    EXPECT_EQ(c.grab, 0);
    // An open hand above it does not catch it either.
    const GLOVE_DATA open = hand_at(0, 0, 0, 0, 0x3E);
    c = cube_at(0, -10, 0);
    frame(open, &c);
    EXPECT_EQ(c.grab, 0);
}

TEST_F(Cube, HeldPositionIsKeptInsideTheRoom)
{
    const GLOVE_DATA g = hand_at(120, -120, 127, 0, closed);
    CUBE c = cube_at(0, 0, 0);
    c.grab = 1;  // as glove key 0x82 sets it
    frame(g, &c);
    EXPECT_EQ(c.grab, 1);
    EXPECT_EQ(c.x, 120);
    EXPECT_EQ(c.y, -128) << "-135 is limited";
    EXPECT_EQ(c.z, 127);
}

TEST_F(Cube, OpeningTheHandThrowsTheCube)
{
    GLOVE_DATA a = hand_at(0, 0, 0, 0, closed);
    GLOVE_DATA b = hand_at(8, 0, 0, 0, closed);
    CUBE c = cube_at(0, -10, 0);
    frame(a, &c);
    Cube_Simulate(&b, &a, &c);
    ASSERT_EQ(c.grab, 1);
    EXPECT_EQ(c.vx, 16);
    GLOVE_DATA open = hand_at(8, 0, 0, 0, 0);
    const int16_t before = c.x;
    for (int i = 0; i < 4; ++i) {
        Cube_Simulate(&open, &b, &c);
        b = open;
    }
    EXPECT_EQ(c.grab, 0);
    EXPECT_GT(c.x, before + 30) << "flies on after release";
}

TEST_F(Cube, HitFromTheHandSendsTheCubeBack)
{
    // An open hand, the cube rising towards its palm.
    const GLOVE_DATA g = hand_at(0, 0, 0, 0, 0);
    Cube_Auto = 5;
    CUBE c = cube_at(0, -20, 0, 0, 5, 0);
    frame(g, &c);
    EXPECT_EQ(c.y, -16) << "squared distances 400 to 256: no contact yet";
    EXPECT_EQ(c.vy, 5);
    frame(g, &c);
    // Sub-step 1 at squared distance 225: the velocity is turned with the
    // hand (rot 0 mirrors y), then the cube moves off again.
    EXPECT_EQ(c.vy, -5);
    EXPECT_EQ(c.y, -20);
    EXPECT_EQ(Cube_Dist, 225);
    EXPECT_EQ(Cube_Auto, 1) << "a contact restarts the bounce count";
    EXPECT_EQ(Cube_Refl, 0) << "cleared again once 250 away";
}

TEST_F(Cube, HitAddsTheHandsMotion)
{
    const GLOVE_DATA pre = hand_at(0, 0, 0, 0, 0);
    const GLOVE_DATA now = hand_at(3, 0, 0, 0, 0);
    CUBE c = cube_at(0, -12, 0);
    Cube_Simulate(&now, &pre, &c);
    // The first sub-step registers the hit: (0, 0) turned, plus (3, 0).
    EXPECT_EQ(c.vx, 3);
    EXPECT_EQ(c.vy, 0);
    EXPECT_EQ(Cube_Refl, 2);
    EXPECT_EQ(Cube_Dir, 1);
}

TEST_F(Cube, HitFromTheOtherSidePutsTheCubeBackOnThePalm)
{
    // A contact is registered on the palm side; the cube now comes at the
    // back of the hand.
    Cube_Dir = 1;
    Cube_Refl = 2;
    const GLOVE_DATA g = hand_at(0, 0, 0, 0, 0);
    CUBE c = cube_at(0, 5, 0, 0, 0, 3);
    frame(g, &c);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, -15);
    EXPECT_EQ(c.z, 2) << "sub-steps 1 and 2 go on from the palm point";
    EXPECT_EQ(Cube_Dir, 1);
    EXPECT_EQ(Cube_Dist, 25);
}

TEST_F(Cube, ThirdBounceWithoutContactAimsAtTheHand)
{
    Cube_Auto = 1;
    const GLOVE_DATA g = hand_at(-100, -100, 100);
    CUBE c = cube_at(0, 125, 0, 0, 8, 0);
    int bounces = 0, frames = 0;
    while (Cube_Auto <= 3 && frames < 200) {
        const int16_t vy = c.vy;
        frame(g, &c);
        ++frames;
        if (Cube_Auto <= 3) {
            EXPECT_EQ(c.vx, 0);
            EXPECT_EQ(c.vz, 0);
            if (c.vy != vy) {
                EXPECT_EQ(c.vy, -vy);
            }
        }
        bounces = Cube_Auto - 1;
    }
    ASSERT_EQ(bounces, 3);
    // Top, bottom, top: aimed from (0, 128, 0) at 10 below the hand,
    // (-100, -110, 100), a twelfth of the way per frame.
    EXPECT_EQ(c.vx, -8);
    EXPECT_EQ(c.vy, -19);
    EXPECT_EQ(c.vz, 8);
}

TEST_F(Cube, AutomaticReturnOffKeepsBouncing)
{
    const GLOVE_DATA g = hand_at(-100, -100, 100);
    CUBE c = cube_at(0, 125, 0, 0, 8, 0);
    for (int i = 0; i < 200; ++i) frame(g, &c);
    EXPECT_EQ(Cube_Auto, 0);
    EXPECT_EQ(c.vx, 0);
    EXPECT_EQ(std::abs(c.vy), 8);
}

TEST_F(Cube, RollStaysWithinTwelfths)
{
    const GLOVE_DATA far = hand_at(-100, 100, -100);
    for (int rot = 0; rot < 12; ++rot)
        for (int vr = -30; vr <= 30; ++vr) {
            CUBE c = cube_at(0, 0, 0);
            c.rot = static_cast<int16_t>(rot);
            c.vr = static_cast<int16_t>(vr);
            frame(far, &c);
            ASSERT_GE(c.rot, 0) << rot << " " << vr;
            ASSERT_LE(c.rot, 11) << rot << " " << vr;
            ASSERT_EQ((c.rot - rot - vr) % 12, 0) << rot << " " << vr;
        }
}

}  // namespace
