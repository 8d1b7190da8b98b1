// The hand demo's vector helpers: the twelve-step rotation tables with
// their built-in half turn and reflection, scaling and the 32-bit dot.
#include <gtest/gtest.h>

#include "hand/bgi_hand.h"

namespace {

// Calls the vector helpers with small literal vectors and compares all three components with
// values worked out by hand. Ints are narrowed to the 16-bit fields in one place, which keeps the
// case tables short, and each failed component is reported with the name of its case. The
// rotations and the scaling change their vector in place, so a fresh one is made for each call.
// Rolls count twelfths of a turn.
VECTOR vec(int x, int y, int z) { return VECTOR{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)}; }

void expect_vec(const VECTOR& v, int x, int y, int z, const char* what)
{
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
}

TEST(Vec, ZRotTurnsThenNegatesY)
{
    struct Case { VECTOR in; int rot; VECTOR out; const char* what; };
    // A half turn alone would take 10, 20 to -10, -20; negating y afterwards brings it back to 20,
    // so rot 6 changes only x.
    const Case cases[] = {
        {vec(0, -10, 0), 0, vec(0, 10, 0), "rot 0 negates y"},
        {vec(0, 15, 0), 0, vec(0, -15, 0), "the palm point at rot 0"},
        {vec(10, 0, 0), 3, vec(0, -10, 0), "a quarter turn"},
        {vec(10, 20, 7), 6, vec(-10, 20, 7), "rot 6 negates x"},
        // 100 * 86 / 100 and 100 * 50 / 100, each product divided on its own.
        {vec(100, 0, 0), 1, vec(86, -50, 0), "one step"},
        // x' = 7*-50/100 - 7*-86/100 = -3 + 6; y' = 7*-86/100 + 7*-50/100 = -6 - 3.
        {vec(7, 7, 0), 1, vec(3, -9, 0), "truncation per product"},
    };
    for (const Case& c : cases) {
        VECTOR v = c.in;
        Vec_ZRot(&v, static_cast<int16_t>(c.rot));
        expect_vec(v, c.out.x, c.out.y, c.out.z, c.what);
    }
}

TEST(Vec, YRotIsAHalfTurnAtZeroAndNothingAtSix)
{
    for (const VECTOR in : {vec(3, -4, 5), vec(-128, 7, 128), vec(0, 0, -1)}) {
        VECTOR v = in;
        Vec_YRot(&v, 6);
        expect_vec(v, in.x, in.y, in.z, "rot 6");
        v = in;
        Vec_YRot(&v, 0);
        expect_vec(v, -in.x, in.y, -in.z, "rot 0");
    }
    // Both new components come from the old ones: x' = z*sn + x*cs, z' = z*cs - x*sn.
    VECTOR v = vec(100, 1, 0);
    Vec_YRot(&v, 3);
    // Six is the unturned step, so 3 acts as a quarter turn back, with cosine 0 and sine -1: z' is
    // 0 + 100.
    expect_vec(v, 0, 1, 100, "rot 3");
    v = vec(10, 0, 20);
    Vec_YRot(&v, 8);
    // Two steps past six: x' = 20*86/100 + 10*50/100 = 17 + 5 and z' = 20*50/100 - 10*86/100 = 10
    // - 8.
    expect_vec(v, 17 + 5, 0, 10 - 8, "rot 8");
}

TEST(Vec, RollsOutsideTheTablesAreTakenRoundTheCircle)
{
    // A glove may send any byte as its roll; the tables are never left.
    for (const int rot : {12, 13, 23, 127, -1, -12, -128}) {
        // The remainder keeps the sign of the dividend, so -128 % 12 is -8; adding 12 and reducing
        // again gives 4, and 12 itself gives 0.
        const int same = ((rot % 12) + 12) % 12;
        VECTOR a = vec(10, -20, 30), b = a;
        Vec_ZRot(&a, static_cast<int16_t>(rot));
        Vec_ZRot(&b, static_cast<int16_t>(same));
        expect_vec(a, b.x, b.y, b.z, "z");
        a = vec(10, -20, 30);
        b = a;
        Vec_YRot(&a, static_cast<int16_t>(rot));
        Vec_YRot(&b, static_cast<int16_t>(same));
        expect_vec(a, b.x, b.y, b.z, "y");
    }
}

TEST(Vec, ScaleTruncatesEachComponent)
{
    VECTOR v = vec(7, -7, 3);
    // The factor counts tenths: 7 * 1 / 10 is cut to 0, and below -19 * 5 / 10 is cut from -9.5 to
    // -9.
    Vec_Scale(&v, 1);
    expect_vec(v, 0, 0, 0, "by 1");
    v = vec(7, -7, 3);
    Vec_Scale(&v, 100);
    expect_vec(v, 70, -70, 30, "by 100");
    v = vec(-19, 19, 25);
    Vec_Scale(&v, 5);
    expect_vec(v, -9, 9, 12, "towards zero");
}

TEST(Vec, DotIsThirtyTwoBit)
{
    const VECTOR a = vec(200, -300, 250), b = vec(200, -300, 250);
    // The sum is 40000 + 90000 + 62500 = 192500, which 16 bits cannot hold; the second square
    // alone is already too large.
    EXPECT_EQ(Vec_Dot(&a, &b), 200 * 200 + 300 * 300 + 250 * 250);
    const VECTOR c = vec(1, 2, 3), d = vec(-4, 5, -6);
    EXPECT_EQ(Vec_Dot(&c, &d), -4 + 10 - 18);
}

TEST(Vec, SetCopyTrans)
{
    VECTOR v, w;
    Vec_Set(&v, 1, -2, 3);
    // The destination comes first. Moving w must leave v as it was.
    Vec_Copy(&w, &v);
    Vec_Trans(&w, 10, 20, -30);
    expect_vec(v, 1, -2, 3, "source kept");
    expect_vec(w, 11, 18, -27, "moved");
}

}  // namespace
