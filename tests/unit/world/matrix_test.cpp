// Fixed-point maths: tables, sine, products, the point rule and transforms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "demo/world/mathinit.h"
#include "demo/world/matrix.h"
#include "world_util.h"

namespace {

// Angles are degrees in 16.16 fixed point, so 30 degrees is 0x001E0000. The product must fit an
// int, which limits d to -32768..32767.
constexpr int32_t deg(int d) { return d * 65536; }

class Maths : public ::testing::Test {
protected:
    void SetUp() override { world_test::reset_settings(); }
};

// Sines and cosines here are scaled so that 0x20000000 (2^29) is 1.0. The 257 steps from
// sintable[0] to sintable[256] cover 0 to 90 degrees, so entry 128 is 45 degrees, and entry 257
// repeats the last value. sqrtable[i] is the root of i times 1024, cut to an integer: the root of
// 2 gives 1448.15, stored as 1448.
TEST_F(Maths, TablesHoldTheirDefiningValues)
{
    EXPECT_EQ(sintable[0], 0);
    EXPECT_EQ(sintable[1], 3294175);
    EXPECT_EQ(sintable[128], 379624810);
    EXPECT_EQ(sintable[255], 536860801);
    EXPECT_EQ(sintable[256], 0x20000000);
    EXPECT_EQ(sintable[257], 0x20000000);
    EXPECT_EQ(sqrtable[0], 0);
    EXPECT_EQ(sqrtable[2], 1448);
    EXPECT_EQ(sqrtable[1023], 32751);
    // Cosine and sine of the plane of slope i/16, r rounded to a float.
    const struct { int i; int32_t c, m; } sclip[] = {
        {0, 536870912, 0},          {1, 535825408, 33489088},   {16, 379625056, 379625056},
        {100, 84820504, 530128150}, {799, 10748702, 536763306},
    };
    // The two columns are tied: m is c * i / 16, cut to an integer. For i = 100, 84820504 * 6.25 =
    // 530128150.
    for (const auto& e : sclip) {
        EXPECT_EQ(sclip_C[e.i], e.c) << e.i;
        EXPECT_EQ(sclip_M[e.i], e.m) << e.i;
    }
}

// The lighting divides by a root through its reciprocal: the high word of
// n * reciprocal must be n / root for every root and every n below 2^32.
TEST_F(Maths, RootReciprocalsGiveTheQuotient)
{
    // Entry 0 has no reciprocal because its root is 0, so it holds 0 and the loop below starts at
    // 1, where n / root is defined.
    EXPECT_EQ(sqrt_reciprocal[0], 0u);
    // This is 2^54, and the high word of n * 2^54 is n >> 10, the same as n / 1024.
    EXPECT_EQ(sqrt_reciprocal[1], UINT64_MAX / 1024 + 1);  // the root of 1 is 1024
    uint64_t seed = 12345;
    for (int i = 1; i < 1024; ++i) {
        const auto root = static_cast<uint64_t>(sqrtable[i]);
        // A root of 1 would need the reciprocal 2^64, which does not fit in 64 bits.
        ASSERT_GE(root, 2u) << i;
        // The quotient steps at multiples of the root, so a reciprocal that is slightly off shows
        // there first, and most at large n. For root 1024 the last two values are 4294966272 and
        // one less, whose quotients are 4194303 and 4194302.
        std::vector<uint64_t> ns = {0, 1, root - 1, root, root + 1, 127 * root - 1, 127 * root, 0x7FFFFFFF, 0x80000000,
                                    0xFFFFFFFF, 0xFFFFFFFF / root * root, 0xFFFFFFFF / root * root - 1};
        for (int k = 0; k < 16; ++k) {
            // A fixed seed gives the same values on each run. The multiplication wraps modulo 2^64
            // by design, and the top half is kept because the low bits of such a generator repeat
            // quickly.
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            ns.push_back(seed >> 32);
        }
        for (const uint64_t n : ns) {
            ASSERT_EQ(high_word(n, sqrt_reciprocal[i]), n / root) << "root " << root << " n " << n;
        }
    }
}

// The high word from two halves (what targets without a 128-bit type use)
// is the 128-bit product's, for every n below 2^32 and any multiplier, the
// extremes included.
TEST_F(Maths, HighWordByHalvesIsTheFullProducts)
{
    __extension__ using u128 = unsigned __int128;
    std::vector<uint64_t> ns = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    std::vector<uint64_t> rs = {0, 1, 0xFFFFFFFF, 0x100000000, UINT64_MAX, UINT64_MAX - 1, 0x8000000000000000};
    uint64_t seed = 99;
    for (int k = 0; k < 200; ++k) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        ns.push_back(seed >> 32);
        rs.push_back(seed ^ (seed << 17));
    }
    // n is widened before the multiplication; a 64-bit product would already have lost the word
    // being compared.
    for (const uint64_t n : ns)
        for (const uint64_t r : rs)
            ASSERT_EQ(high_word_by_halves(n, r), static_cast<uint64_t>((static_cast<u128>(n) * r) >> 64)) << n << " " << r;
}

TEST_F(Maths, SineOfKnownAngles)
{
    // The sine peaks at 0x1FFFFFFF, one less than the table's 0x20000000. isine is not a bare
    // table lookup either: at 45 degrees it gives 379624774, 36 below sintable[128].
    const struct { int32_t angle, sine; } cases[] = {
        {0, 0},
        {0x001E0000, 268434110},
        {-0x001E0000, -268434110},
        {0x002D0000, 379624774},
        {deg(90), 0x1FFFFFFF},
        {deg(450), 0x1FFFFFFF},
        {deg(-90), -0x1FFFFFFF},
        {deg(180), 0},
        {deg(270), -0x1FFFFFFF},
        {deg(360), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(isine(c.angle), c.sine) << "angle " << c.angle / 65536.0;
    EXPECT_EQ(icosine(0), 0x1FFFFFFF);
    EXPECT_EQ(icosine(deg(60)), isine(deg(150)));
    // Any 32-bit value is an angle: -32768 degrees is -8 degrees.
    EXPECT_NEAR(isine(INT32_MIN), isine(deg(-8)), 20000);
    // INT32_MAX is just under 32768 degrees, which is 91 full turns plus 8 degrees. The cosine is
    // even, so -8 serves as well as +8.
    EXPECT_NEAR(icosine(INT32_MAX), icosine(deg(-8)), 20000);
}

TEST_F(Maths, SineIsMonotonicAndSymmetricOverAQuarter)
{
    int32_t last = -1;
    // The step is 1/16 degree, while table entries lie 90/256 degree apart, so five or six samples
    // fall in each interval and a dip within or between entries shows.
    for (int32_t a = 0; a <= deg(90); a += 0x1000) {
        const int32_t s = isine(a);
        EXPECT_GE(s, last) << a;
        EXPECT_EQ(isine(-a), -s) << a;
        last = s;
    }
}

TEST_F(Maths, MultiplyShiftsBy29)
{
    for (int32_t x : {0, 1, -1, 12345, -987654321, INT32_MAX, INT32_MIN}) EXPECT_EQ(m_mult(0x20000000, x), x);
    EXPECT_EQ(m_mult(-0x20000000, 0x20000000), -0x20000000);
    EXPECT_EQ(m_mult(0x10000000, 3), 1);    // 1.5 rounds toward minus infinity
    // -1.5 becomes -2, where a truncating division would give -1.
    EXPECT_EQ(m_mult(0x10000000, -3), -2);
}

TEST_F(Maths, PointRuleRoundsTowardMinusInfinity)
{
    MATRIX m;
    identity(m);
    m[3][0] = 5;
    m[3][1] = -7;
    m[3][2] = 100000;
    int32_t x = 1000, y = -1000, z = 123456789;
    matrix_point(m, &x, &y, &z);
    EXPECT_EQ(x, 1005);
    EXPECT_EQ(y, -1007);
    EXPECT_EQ(z, 123556789);

    // With a diagonal one unit short of 1.0, 1000 becomes 999.999998 and drops to 999, while -1000
    // becomes -999.999998 and drops back to -1000.
    MATRIX d = {{0x1FFFFFFF, 0, 0}, {0, 0x1FFFFFFF, 0}, {0, 0, 0x1FFFFFFF}, {0, 0, 0}};
    x = 1000, y = -1000, z = 0;
    matrix_point(d, &x, &y, &z);
    EXPECT_EQ(x, 999);
    EXPECT_EQ(y, -1000);
    EXPECT_EQ(z, 0);
}

TEST_F(Maths, MakeMatrixFollowsTheEyeConvention)
{
    MATRIX m;
    // The angles are passed as tilt, pan, roll, and the translation lands in row 3.
    make_matrix(m, 0, 0, 0, 1, 2, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m[i][j], i == j ? UNITY : 0) << i << j;
    EXPECT_EQ(m[3][0], 1);
    EXPECT_EQ(m[3][1], 2);
    EXPECT_EQ(m[3][2], 3);

    // Points keep their coordinates exactly.
    int32_t x = 100, y = -100, z = 7;
    matrix_point(m, &x, &y, &z);
    EXPECT_EQ(x, 101);
    EXPECT_EQ(y, -98);
    EXPECT_EQ(z, 10);

    // Row 2 is the forward axis: pan +90 looks along +x, tilt +90 along +y.
    make_matrix(m, 0, deg(90), 0, 0, 0, 0);
    // The entry must be exactly UNITY although isine(deg(90)) is one less than 0x20000000; the
    // smaller factor would turn a coordinate of 100 into 99.
    EXPECT_EQ(m[2][0], UNITY);
    EXPECT_EQ(m[0][2], -UNITY);
    EXPECT_EQ(m[0][0], 0);
    make_matrix(m, deg(90), 0, 0, 0, 0, 0);
    EXPECT_EQ(m[2][1], UNITY);
    EXPECT_EQ(m[1][2], -UNITY);
    // Roll +90 banks clockwise: the right axis points down, up points right.
    make_matrix(m, 0, 0, deg(90), 0, 0, 0);
    EXPECT_EQ(m[0][1], -UNITY);
    EXPECT_EQ(m[1][0], UNITY);
    // A quarter turn four times over is the identity again.
    make_matrix(m, deg(360), deg(-720), deg(1080), 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m[i][j], i == j ? UNITY : 0) << i << j;
}

TEST_F(Maths, MakeMatrixComposesRollTiltPan)
{
    MATRIX rx, ry, rz, tmp, all;
    make_matrix(rx, deg(25), 0, 0, 0, 0, 0);
    make_matrix(ry, 0, deg(-40), 0, 0, 0, 0);
    make_matrix(rz, 0, 0, deg(70), 0, 0, 0);
    // The product order is roll, tilt, pan from left to right, and rotations do not commute. The
    // second call writes over its own right argument.
    matrix_mult(rx, ry, tmp);
    matrix_mult(rz, tmp, tmp);
    make_matrix(all, deg(25), deg(-40), deg(70), 0, 0, 0);
    // The chained products round at different points from the single call, hence the small
    // tolerance.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(all[i][j], tmp[i][j], 8) << i << j;

    // A rotation: rows of unit length and at right angles, to the table's
    // accuracy (about 1e-5).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Each product can reach 2^58, so the operands are widened first; the shift by 29
            // brings the sum back to the scale of UNITY.
            const int64_t dot = static_cast<int64_t>(all[i][0]) * all[j][0] + static_cast<int64_t>(all[i][1]) * all[j][1] +
                                static_cast<int64_t>(all[i][2]) * all[j][2];
            EXPECT_NEAR(static_cast<double>(dot >> 29), i == j ? UNITY : 0, 10000) << i << j;
        }
}

TEST_F(Maths, MatrixMultMayWriteOverEitherArgument)
{
    MATRIX a, b, r, ra, rb;
    make_matrix(a, deg(10), deg(20), deg(30), 1, 2, 3);
    make_matrix(b, deg(-50), deg(5), deg(77), 40, 50, 60);
    matrix_mult(a, b, r);
    matrix_copy(a, ra);
    matrix_copy(b, rb);
    // The result may not reach the output before the inputs it still needs are read. Each argument
    // is tried as the output, since overwriting one would not reveal trouble with the other.
    matrix_mult(ra, b, ra);
    matrix_mult(a, rb, rb);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(ra[i][j], r[i][j]);
            EXPECT_EQ(rb[i][j], r[i][j]);
        }
    // Only the rotations are multiplied: a's translation 1, 2, 3 is dropped, not rotated by b and
    // added as a full composition would do.
    EXPECT_EQ(r[3][0], 40);  // the translation is b's
    EXPECT_EQ(r[3][2], 60);
}

TEST_F(Maths, InverseUndoesARigidTransform)
{
    MATRIX m, inv;
    make_matrix(m, deg(33), deg(-120), deg(15), 500, -250, 7000);
    inverse_matrix(m, inv);
    const int32_t points[][3] = {{0, 0, 0}, {1000, -200, 30}, {-4000, 9000, 12345}};
    for (const auto& p : points) {
        int32_t x = p[0], y = p[1], z = p[2];
        matrix_point(m, &x, &y, &z);
        matrix_point(inv, &x, &y, &z);
        // Both transforms round down, so a round trip may miss by a few units.
        EXPECT_NEAR(x, p[0], 3);
        EXPECT_NEAR(y, p[1], 3);
        EXPECT_NEAR(z, p[2], 3);
    }
    // In place as well.
    MATRIX same;
    matrix_copy(m, same);
    // Inverting a rotation swaps entries across the diagonal, so working in place must not read an
    // entry already replaced. Row 3 is compared too.
    inverse_matrix(same, same);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(same[i][j], inv[i][j]);
}

TEST_F(Maths, TransposeAndRotCopyClearTheTranslation)
{
    MATRIX m, t, r;
    // The nonzero translation shows that row 3 is cleared rather than copied.
    make_matrix(m, deg(1), deg(2), deg(3), 9, 8, 7);
    matrix_transpose(m, t);
    matrix_rot_copy(m, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(t[i][j], m[j][i]);
            EXPECT_EQ(r[i][j], m[i][j]);
        }
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(t[3][j], 0);
        EXPECT_EQ(r[3][j], 0);
    }
    int32_t x = -17, y = 23, z = 99;
    // m still holds a rotation and a translation, so identity has to overwrite all four rows for
    // the point to come through unchanged.
    identity(m);
    matrix_point(m, &x, &y, &z);
    EXPECT_EQ(x, -17);
    EXPECT_EQ(y, 23);
    EXPECT_EQ(z, 99);
}

TEST_F(Maths, FloatConversionSaturates)
{
    // This conversion truncates toward zero, unlike m_mult, which would round down to -3.
    EXPECT_EQ(float_to_long(-2.9), -2);
    // Converting an out-of-range double to an integer is undefined in C++, so the limits have to
    // be tested before the cast.
    EXPECT_EQ(float_to_long(1e30), INT32_MAX);
    EXPECT_EQ(float_to_long(-1e30), INT32_MIN);
    // NaN compares false with both limits, so range tests alone do not settle its result.
    EXPECT_EQ(float_to_long(std::strtod("nan", nullptr)), 0);
}

}  // namespace
