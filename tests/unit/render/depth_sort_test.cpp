// The far-to-near sort gives exactly the entry order of the renderer's first
// quicksort (tests/scenes/depth_lists.h), equal depths included, on the
// inputs that steer it differently: none, one and two entries, all equal,
// rising and falling runs, few distinct depths, the 1500 squares' own list,
// random depths, the extremes of int32_t, and the longest list.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "demo/render/depth_sort.h"
#include "tests/scenes/depth_lists.h"
#include "vga_probe.h"

namespace {

// Entries whose pointers and drawing records name their input position.
std::vector<SORT_ENTRY> entries(const std::vector<int32_t>& depths)
{
    static std::vector<char> tags(MAX_SORT_ENTRIES + 1);
    std::vector<SORT_ENTRY> v;
    for (size_t i = 0; i < depths.size(); ++i) v.push_back({&tags[i], depths[i], static_cast<int32_t>(i)});
    return v;
}

// Where the first difference lies, or "" when both orders agree.
std::string difference(const std::vector<SORT_ENTRY>& want, const std::vector<SORT_ENTRY>& got)
{
    if (want.size() != got.size()) return "lengths differ";
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i].ptr != got[i].ptr || want[i].depth != got[i].depth || want[i].drawn != got[i].drawn)
            return "first difference at " + std::to_string(i) + " of " + std::to_string(want.size());
    return "";
}

void expect_same_order(const std::vector<int32_t>& depths, const std::string& what)
{
    std::vector<SORT_ENTRY> want = entries(depths), got = want;
    scenes::reference_sort(want);
    sort_far_to_near(got.data(), static_cast<int>(got.size()));
    EXPECT_EQ(difference(want, got), "") << what;
}

std::vector<int32_t> random_depths(std::mt19937& g, int n, int32_t lo, int32_t hi)
{
    std::uniform_int_distribution<int32_t> d(lo, hi);
    std::vector<int32_t> v(n);
    for (int32_t& x : v) x = d(g);
    return v;
}

struct Shape {
    const char* name;
    int32_t (*depth)(int i, int n);
};

const Shape shapes[] = {
    {"all equal", [](int, int) { return 7; }},
    {"rising", [](int i, int) { return i; }},
    {"falling", [](int i, int) { return -i; }},
    {"rising by pairs", [](int i, int) { return i / 2; }},
    {"falling then rising", [](int i, int n) { return i < n / 2 ? n - i : i; }},
    {"rising runs of 50 (a grid)", [](int i, int) { return 20 * (i % 50 + i / 50); }},
    {"saw of 3", [](int i, int) { return i % 3; }},
    {"one deep entry first", [](int i, int) { return i == 0 ? 100 : 1; }},
    {"one near entry first", [](int i, int) { return i == 0 ? -100 : 1; }},
    {"one deep entry last", [](int i, int n) { return i == n - 1 ? 100 : 1; }},
    {"extremes alternating", [](int i, int) { return i % 2 ? INT32_MAX : INT32_MIN; }},
    {"extremes and zero", [](int i, int) { return i % 3 == 0 ? INT32_MIN : i % 3 == 1 ? 0 : INT32_MAX; }},
};

}  // namespace

TEST(DepthSort, FewEntriesLeaveNothingOrSwapUnlessStrictlyFarToNear)
{
    expect_same_order({}, "no entries");
    expect_same_order({5}, "one entry");
    // Two entries are swapped unless the second is strictly nearer: ties swap.
    for (const auto& two : std::vector<std::vector<int32_t>>{{1, 2}, {2, 1}, {3, 3}, {INT32_MIN, INT32_MAX}}) {
        std::vector<SORT_ENTRY> v = entries(two);
        const void* first = v[0].ptr;
        sort_far_to_near(v.data(), 2);
        EXPECT_EQ(v[1].ptr == first, !(two[1] < two[0])) << two[0] << ", " << two[1];
        expect_same_order(two, "two entries");
    }
}

TEST(DepthSort, ShapesOfEveryLengthUpTo70AndAroundTheBlockSizes)
{
    std::vector<int> lengths;
    for (int n = 3; n <= 70; ++n) lengths.push_back(n);
    for (int n : {127, 128, 129, 255, 256, 257, 300, 319, 320, 321, 511, 512, 513, 1000, 1499, MAX_SORT_ENTRIES})
        lengths.push_back(n);
    for (const Shape& s : shapes)
        for (int n : lengths) {
            std::vector<int32_t> d(n);
            for (int i = 0; i < n; ++i) d[i] = s.depth(i, n);
            expect_same_order(d, std::string(s.name) + ", " + std::to_string(n) + " entries");
        }
}

TEST(DepthSort, RandomDepthsFromFewToManyDistinct)
{
    std::mt19937 g(20240601);
    // Key ranges from two depths (ties everywhere) to the whole of int32_t.
    const int32_t spans[] = {1, 2, 3, 7, 30, 100, 1000, 1 << 20, INT32_MAX};
    for (const int32_t span : spans)
        for (int round = 0; round < 40; ++round) {
            const int n = round < 10 ? 2 + round : static_cast<int>(g() % (MAX_SORT_ENTRIES + 1));
            const int32_t lo = span == INT32_MAX ? INT32_MIN : -span / 2;
            const int32_t hi = span == INT32_MAX ? INT32_MAX : lo + span;
            expect_same_order(random_depths(g, n, lo, hi),
                              "span " + std::to_string(span) + ", " + std::to_string(n) + " entries");
        }
}

TEST(DepthSort, RandomRunsOfEqualDepths)
{
    // Equal depths in blocks, as whole objects' polygons tend to come.
    std::mt19937 g(99);
    for (int round = 0; round < 40; ++round) {
        std::vector<int32_t> d;
        while (d.size() < MAX_SORT_ENTRIES) {
            const int32_t depth = static_cast<int32_t>(g() % 64);
            for (int k = static_cast<int>(g() % 40); k >= 0 && d.size() < MAX_SORT_ENTRIES; --k) d.push_back(depth);
        }
        d.resize(round < 20 ? MAX_SORT_ENTRIES : g() % MAX_SORT_ENTRIES);
        expect_same_order(d, "runs, round " + std::to_string(round));
    }
}

class DepthSortScene : public Display {};

TEST_F(DepthSortScene, The1500SquaresDepthList)
{
    const VIEW base = scenes::viewer_base_view();
    setup_render();
    const std::vector<int32_t> d = scenes::small_squares_depths(base);
    reset_render();
    ASSERT_EQ(d.size(), static_cast<size_t>(MAX_SORT_ENTRIES));
    // 79 depths (the squares' corner sums c + r), each shared by up to 30 squares.
    EXPECT_EQ(std::set<int32_t>(d.begin(), d.end()).size(), 79u);
    expect_same_order(d, "the 1500 squares");
}
