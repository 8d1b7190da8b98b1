// demo end to end: the first frame after start-up, headless, snapped and
// compared with reviewed pictures or checked row by row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run.h"
#include "pc/host/snapshot.h"
#include "pc/picture.h"

namespace {

namespace fs = std::filesystem;

// The quit prompt answered "n" asks for a frame, drawn before the snap; then quit.
const std::string snap_first = "key q\nkey n\nsnap first.png\nkey q\nkey y\n";

// Shade offsets of the backdrop's bands: up from 0 to 15 and down again.
constexpr int band_wave[30] = {0,  1,  2,  3,  4,  5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                               15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,  4,  3,  2,  1};

e2e::RunResult run_demo(const std::string& dir, const std::vector<std::string>& args)
{
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = snap_first;
    o.timeout_s = 30;
    return e2e::run(e2e::program("demo/demo"), args, o);
}

// A folder with some of the sample worlds' files (no glove hand).
std::string dir_with(const std::string& name, const std::vector<std::string>& files)
{
    const std::string dir = e2e::fresh_dir(name);
    for (const std::string& f : files) fs::copy_file(e2e::source_dir() + "/worlds/" + f, fs::path(dir) / f);
    return dir;
}

TEST(DemoFrame, TheHouseAndColumnOverTheBandsAndThePool)
{
    const std::string dir = dir_with("demo-house", {"house.plg", "column.plg", "logo.pcx"});
    const e2e::RunResult r = run_demo(dir, {"house.plg", "column.plg"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(dir + "/first.png", "demo-house", &message)) << message;
}

TEST(DemoFrame, AnEmptyWorldShowsTheExactBandsAndPool)
{
    const std::string dir = e2e::fresh_dir("demo-empty");
    const e2e::RunResult r = run_demo(dir, {});
    ASSERT_EQ(r.status, 0) << r.err;
    const pc::Picture p = e2e::picture(dir + "/first.png");
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    auto row_is = [&](int y, int src_or_colour, bool copy) {
        for (int x = 0; x < 320; ++x) {
            const int want = copy ? p.at(x, src_or_colour) : src_or_colour;
            if (p.at(x, y) != want) return false;
        }
        return true;
    };
    for (int y = 0; y < 160; ++y) EXPECT_TRUE(row_is(y, 0xB0 + band_wave[(y / 2) % 30], false)) << y;
    for (int y = 160; y < 200; ++y) EXPECT_TRUE(row_is(y, 160 - 3 * (y - 159), true)) << y;
    // The palette: hue 11 (pure blue) in its sixteen levels, the mode's own colours below 16.
    const int blue[16] = {16, 18, 20, 22, 24, 26, 28, 30, 33, 36, 39, 42, 46, 51, 56, 62};
    for (int j = 0; j < 16; ++j) {
        const int i = 0xB0 + j;
        EXPECT_EQ(p.palette[3 * i], 0) << i;
        EXPECT_EQ(p.palette[3 * i + 1], 0) << i;
        EXPECT_EQ(p.palette[3 * i + 2], blue[j]) << i;
    }
    EXPECT_EQ(p.palette[3 * 1 + 2], 42);  // standard colour 1, blue
}

}  // namespace
