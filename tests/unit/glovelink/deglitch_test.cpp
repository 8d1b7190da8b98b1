// The glove filters over sample sequences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "glovelink/deglitch.h"
#include "portable.h"

namespace {

// Keys default to 0xFF, stored as -1, because a sample with keys 0 makes both filters start over.
// Coordinates must fit in -128..127 to survive the casts.
GLOVE_DATA sample(int x, int y, int z, int rot, int keys = 0xFF)
{
    GLOVE_DATA g{};
    g.x = static_cast<int8_t>(x);
    g.y = static_cast<int8_t>(y);
    g.z = static_cast<int8_t>(z);
    g.rot = static_cast<int8_t>(rot);
    g.keys = static_cast<int8_t>(keys);
    return g;
}

// Resets deglitch with a keys-0 sample and settles it on x, y, rot.
void settle_deglitch(int x, int y, int rot)
{
    GLOVE_DATA g = sample(x, y, 0, rot, 0);
    deglitch(&g);
    // Four equal samples are enough: the cases below show a large position step coming through on
    // its fourth sample and a new roll on its third.
    for (int i = 0; i < 4; ++i) {
        g = sample(x, y, 0, rot);
        deglitch(&g);
    }
}

std::vector<int> deglitch_x(const std::vector<int>& xs)
{
    std::vector<int> out;
    for (int x : xs) {
        // y and roll repeat the settled values, so only x can trigger the filter. Its history
        // lives on between calls, so callers run settle_deglitch first.
        GLOVE_DATA g = sample(x, 0, 0, 4);
        deglitch(&g);
        out.push_back(g.x);
    }
    return out;
}

std::vector<int> deglitch_rot(const std::vector<int>& rots)
{
    std::vector<int> out;
    for (int r : rots) {
        GLOVE_DATA g = sample(10, 0, 0, r);
        deglitch(&g);
        out.push_back(g.rot);
    }
    return out;
}

TEST(Deglitch, NewRollIsOutputOnItsThirdSampleInARow)
{
    settle_deglitch(10, 0, 4);
    EXPECT_EQ(deglitch_rot({4, 7, 7, 7}), (std::vector<int>{4, 4, 4, 7}));
    settle_deglitch(10, 0, 4);
    EXPECT_EQ(deglitch_rot({5, 6, 5, 6, 5, 6, 5, 6}), std::vector<int>(8, 4)) << "flicker never comes through";
}

TEST(Deglitch, PositionJumpsAndSteps)
{
    struct Case {
        const char* what;
        std::vector<int> in, out;
    };
    // A step of 8 passes at once, one of 10 is held for one sample and one of 30 for three, coming
    // out on the fourth 40. A lone 40 is gone before that and never shows.
    const Case cases[] = {
        {"a single jump", {10, 40, 10, 10, 10}, {10, 10, 10, 10, 10}},
        {"a lasting step of 30", {10, 40, 40, 40, 40, 40}, {10, 10, 10, 10, 40, 40}},
        {"a step of 10 is held once", {10, 20, 20, 20}, {10, 10, 20, 20}},
        {"a step of 8 passes", {10, 18, 18, 18}, {10, 18, 18, 18}},
        {"downwards the same", {10, -20, -20, -20, -20}, {10, 10, 10, 10, -20}},
    };
    for (const Case& c : cases) {
        settle_deglitch(10, 0, 4);
        EXPECT_EQ(deglitch_x(c.in), c.out) << c.what;
    }
    // y follows the same rule, independently of x.
    settle_deglitch(10, 10, 4);
    std::vector<int> ys;
    for (int y : {10, 40, 10}) {
        GLOVE_DATA g = sample(10, y, 0, 4);
        deglitch(&g);
        ys.push_back(g.y);
        EXPECT_EQ(g.x, 10);
    }
    EXPECT_EQ(ys, (std::vector<int>{10, 10, 10}));
}

TEST(Deglitch, LeavesTheOtherFieldsAlone)
{
    settle_deglitch(10, 0, 4);
    // x, y and roll all jump, so the filter has work to do while the other fields must come
    // through untouched.
    GLOVE_DATA g = sample(40, 30, -77, 9);
    g.fingers = 0x3F;
    g.gstat1 = 6;
    g.gstat2 = -3;
    g.rxflags = 0x3F;
    g.nmissed = 4242;
    deglitch(&g);
    EXPECT_EQ(g.z, -77);
    EXPECT_EQ(g.fingers, 0x3F);
    EXPECT_EQ(g.keys, -1);
    EXPECT_EQ(g.gstat1, 6);
    EXPECT_EQ(g.gstat2, -3);
    EXPECT_EQ(g.rxflags, 0x3F);
    EXPECT_EQ(g.nmissed, 4242);
}

std::vector<int> dehyst_axis(const std::vector<int>& in, int axis)
{
    std::vector<int> out;
    for (int v : in) {
        GLOVE_DATA g = sample(axis == 0 ? v : 0, axis == 1 ? v : 0, axis == 2 ? v : 0, 3);
        dehyst(&g);
        out.push_back(axis == 0 ? g.x : axis == 1 ? g.y : g.z);
        EXPECT_EQ(g.rot, 3);
    }
    return out;
}

// ASSERT_EQ needs a function returning void, and its failure leaves only this helper, not the test
// that called it.
void reset_dehyst()
{
    GLOVE_DATA g = sample(0, 0, 0, 3, 0);
    dehyst(&g);
    ASSERT_EQ(g.x, 0);
}

TEST(Dehyst, DeadBandAroundTheHeldPosition)
{
    reset_dehyst();
    // 12 from a held 0 is held at 10; then inside the band nothing moves.
    EXPECT_EQ(dehyst_axis({12, 11, 12, 9, 8, 13, 7}, 0), (std::vector<int>{10, 10, 10, 10, 10, 11, 9}));
    reset_dehyst();
    EXPECT_EQ(dehyst_axis({12, 11, 12, 9, 8, 13, 7}, 1), (std::vector<int>{10, 10, 10, 10, 10, 11, 9}));
    reset_dehyst();
    // The held value follows just far enough to stay within 1 of the input: 6 gives 5, 7 pulls it
    // to 6, 6 leaves it, 4 pulls it down to 5 and 3 to 4.
    EXPECT_EQ(dehyst_axis({6, 7, 6, 4, 3}, 2), (std::vector<int>{5, 6, 6, 5, 4})) << "z has a band of 1";
}

TEST(Dehyst, KeysZeroResetsTheHeldPosition)
{
    reset_dehyst();
    // 50 leaves x held at 48. Without the reset the 1 below would pull it only to 3; after it, 1,
    // -2 and 1 all lie inside the bands around 0.
    dehyst_axis({50}, 0);
    GLOVE_DATA g = sample(1, -2, 1, 5, 0);
    dehyst(&g);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.z, 0);
    EXPECT_EQ(g.rot, 5);
}

TEST(Filters, FirstSamplesOfARunComeOutBelowTheirInput)
{
    // The filters keep their state for the life of the process, so their starting values show only
    // where no earlier test has run. The child reports through its exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT_CODE_IN_OWN_PROCESS(0,
        {
            GLOVE_DATA g = sample(20, -5, 7, 2);
            dehyst(&g);
            GLOVE_DATA d = sample(20, -5, 7, 2);
            deglitch(&d);
            // dehyst holds from -1000: 2 below in x and y, 1 in z. deglitch
            // starts from zero history: a jump to 20 is held at 0.
            const bool ok = g.x == 18 && g.y == -7 && g.z == 6 && g.rot == 2 && d.x == 0 && d.rot == 0;
            std::_Exit(ok ? 0 : 1);
        });
}

}  // namespace
