// A headless scripted run is paced by the PC's own clock, not the host's:
// the same script with a moving glove gives the same pictures every time, on
// any machine at any load, and the glove is seen to move between them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "run.h"

namespace {

// A glove that moves on every line (each held for 20 ms), through reach,
// roll and fingers.
std::string moving_glove()
{
    std::string text;
    for (int i = 0; i < 200; ++i) {
        const double t = i / 50.0;
        char line[80];
        std::snprintf(line, sizeof line, "%d %d %d %d %d 255\n", static_cast<int>(40 * std::sin(2 * t)),
                      static_cast<int>(30 * std::cos(1.3 * t)), static_cast<int>(10 + 10 * std::sin(t)),
                      (i / 20) % 12, (i / 25) % 4 * 0x55);
        text += line;
    }
    return text;
}

struct Snaps {
    std::string first, second;
};

Snaps run_twice_snapped(const std::string& name, const std::string& program, const std::vector<std::string>& args,
                        const std::string& script)
{
    const std::string dir = e2e::copy_of_worlds(name);
    e2e::write_file(dir + "/glove.txt", moving_glove());
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = script;
    o.env = {{"DESKVR_COM1", "serbox"}, {"DESKVR_GLOVE", "file:glove.txt"}};
    o.timeout_s = 60;
    const e2e::RunResult r = e2e::run(e2e::program(program), args, o);
    EXPECT_EQ(r.status, 0) << r.err;
    return {e2e::read_file(dir + "/a.png"), e2e::read_file(dir + "/b.png")};
}

void expect_repeats(const std::string& name, const std::string& program, const std::vector<std::string>& args,
                    const std::string& script)
{
    const Snaps one = run_twice_snapped(name + "-1", program, args, script);
    ASSERT_FALSE(one.first.empty());
    ASSERT_FALSE(one.second.empty());
    EXPECT_NE(one.first, one.second) << "the glove did not move between the snapshots";
    for (int run = 2; run <= 3; ++run) {
        const Snaps again = run_twice_snapped(name + "-" + std::to_string(run), program, args, script);
        EXPECT_EQ(again.first, one.first) << "run " << run << ", first snapshot";
        EXPECT_EQ(again.second, one.second) << "run " << run << ", second snapshot";
    }
}

TEST(Repeat, DemoWithTheSerialGloveGivesTheSamePicturesEveryRun)
{
    expect_repeats("repeat-demo", "demo/demo", {"village.fig"},
                   "wait 500\nsnap a.png\nwait 700\nsnap b.png\nkey Esc\nkey y\n");
}

TEST(Repeat, HandGivesTheSamePicturesEveryRun)
{
    expect_repeats("repeat-hand", "hand/hand", {},
                   "wait 100\nkey Space\nwait 400\nsnap a.png\nwait 700\nsnap b.png\nkey x\n");
}

}  // namespace
