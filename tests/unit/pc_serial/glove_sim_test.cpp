// The simulated glove: the wave's range and rhythm, replayed files, and the
// script's sample taking over.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/host/glove_sim.h"

namespace {

// Checks the simulated glove against time alone: a sample is asked for at a nanosecond count the
// test makes up, so nothing here waits on a clock. The wave is walked in small steps to find its
// range, its turns and its finger shapes. The text parser is tried apart from the object, then
// through a real file named in a setting. The last tests hand the object a callback whose sample,
// while it has one, takes the place of the simulated glove.
constexpr uint64_t ms = 1'000'000;

TEST(GloveSim, WaveStaysInSightMovesSmoothlyAndShowsEachGesture)
{
    int min_x = 999, max_x = -999, min_y = 999, max_y = -999, min_z = 999, max_z = -999;
    bool fist = false, open = false, point = false, grab = false;
    // The first pass of the loop compares the sample at 0 with itself, so it sees no step and no
    // turn.
    pc::GloveSample last = pc::wave_sample(0);
    int y_turns = 0, x_turns = 0, last_dy = 0, last_dx = 0;
    // 72 seconds in 5 ms steps make 14401 samples. The checks in the loop that must hold at every
    // step are ASSERTs, so a broken wave stops at its first bad sample and does not print
    // thousands of failures.
    for (uint64_t t = 0; t <= 72'000 * ms; t += 5 * ms) {
        const pc::GloveSample g = pc::wave_sample(t);
        min_x = std::min(min_x, g.x), max_x = std::max(max_x, g.x);
        min_y = std::min(min_y, g.y), max_y = std::max(max_y, g.y);
        min_z = std::min(min_z, g.z), max_z = std::max(max_z, g.z);
        ASSERT_TRUE(g.rot >= 0 && g.rot <= 2) << "roll " << g.rot << " at " << t / ms << " ms";
        ASSERT_LE(std::abs(g.x - last.x), 1) << t / ms;  // smooth at a glove's sample rate
        ASSERT_LE(std::abs(g.y - last.y), 1) << t / ms;
        ASSERT_EQ(g.keys, 0xFF);
        // Turning points of the motion: up and down twice for each way across.
        if (const int dy = g.y - last.y; dy) {
            // A step of zero is skipped and the last real direction kept, because whole-number
            // positions repeat around a peak: 3, 4, 4, 3 gives +1, 0, -1 and counts as one turn.
            // The first movement has no direction before it and is no turn.
            if (last_dy && (dy > 0) != (last_dy > 0)) ++y_turns;
            last_dy = dy;
        }
        if (const int dx = g.x - last.x; dx) {
            if (last_dx && (dx > 0) != (last_dx > 0)) ++x_turns;
            last_dx = dx;
        }
        if (g.fingers == 0xFF) fist = true;
        if (g.fingers == 0) open = true;
        if (g.fingers == pc::pack_fingers(3, 0, 3, 3)) point = true;
        if (g.fingers == pc::pack_fingers(2, 2, 2, 2)) grab = true;
        last = g;
    }
    // Equality checks both sides of the range: the wave reaches its limits and does not pass them.
    // It also means x has turned at least once, so the turn counts below cannot agree as 0 and 0.
    EXPECT_EQ(min_x, -30);
    EXPECT_EQ(max_x, 30);
    EXPECT_EQ(min_y, -20);
    EXPECT_EQ(max_y, 4);
    EXPECT_EQ(min_z, -4);
    EXPECT_EQ(max_z, 20);
    EXPECT_EQ(y_turns, 2 * x_turns) << "not a figure-eight";
    EXPECT_TRUE(fist);
    EXPECT_TRUE(open);
    EXPECT_TRUE(point);
    EXPECT_TRUE(grab);
    // The hand is in the middle of the view at once, open, then makes a fist.
    const pc::GloveSample start = pc::wave_sample(0);
    EXPECT_EQ(start.x, 0);
    EXPECT_EQ(start.fingers, 0);
    EXPECT_EQ(pc::wave_sample(2000 * ms).fingers, 0xFF);
    EXPECT_EQ(pc::wave_sample(5000 * ms).fingers, pc::pack_fingers(3, 0, 3, 3));
    EXPECT_EQ(pc::wave_sample(8000 * ms).fingers, pc::pack_fingers(2, 2, 2, 2));
}

TEST(GloveSim, SampleFileLinesAndTheirFaults)
{
    std::vector<std::string> errors;
    const auto samples = pc::GloveSim::parse_samples(
        "# recorded\n"
        "10 -4 3 1 0 255\n"
        "\n"
        "  -128 127 0 11 0xFF 0x82\r\n"
        "1 2 3\n"
        "1 2 3 4 5 6 7\n"
        "1 2 3 4 5 300\n"
        "a b c d e f\n",
        [&](const std::string& e) { errors.push_back(e); });
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].x, 10);
    EXPECT_EQ(samples[0].y, -4);
    EXPECT_EQ(samples[0].keys, 255);
    EXPECT_EQ(samples[1].x, -128);
    EXPECT_EQ(samples[1].fingers, 0xFF);
    EXPECT_EQ(samples[1].keys, 0x82);
    ASSERT_EQ(errors.size(), 4u);
    // rfind with position 0 tests for a prefix, so the rest of the message may change freely.
    EXPECT_EQ(errors[0].rfind("line 5:", 0), 0u) << errors[0];
    EXPECT_EQ(errors[3].rfind("line 8:", 0), 0u) << errors[3];
}

TEST(GloveSim, FileReplaysItsLinesInALoop)
{
    const std::string path = ::testing::TempDir() + "glove_sim_loop.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("1 0 0 0 0 255\n2 0 0 0 0 255\n3 0 0 0 0 0\n", f);
    // Closing flushes the text to disk, which has to happen before from_setting looks at the file.
    std::fclose(f);
    const pc::GloveSim sim = pc::GloveSim::from_setting("file:" + path);
    ASSERT_EQ(sim.kind(), pc::GloveSim::Kind::file);
    const uint64_t line = pc::GloveSim::file_line_ns;
    std::vector<int> xs;
    // Samples are taken half a line's time in, away from the boundaries. For i = 3 the time is 3.5
    // lines, half a line into the second round, so x is 1 again.
    for (int i = 0; i < 7; ++i) xs.push_back(sim.sample(i * line + line / 2).x);
    EXPECT_EQ(xs, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
    // Exactly two line times in is already the third line, the one whose keys field is 0.
    EXPECT_EQ(sim.sample(2 * line).keys, 0);
    std::remove(path.c_str());
}

TEST(GloveSim, UnreadableFileHoldsTheGloveStill)
{
    const pc::GloveSim sim = pc::GloveSim::from_setting("file:/nonexistent/glove.txt");
    EXPECT_EQ(sim.kind(), pc::GloveSim::Kind::still);
    const pc::GloveSample g = sim.sample(1234 * ms);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.fingers, 0);
    EXPECT_EQ(g.keys, 0xFF) << "no key held";
}

TEST(GloveSim, NoneIsNoGloveUntilAScriptLineStandsInForOne)
{
    pc::GloveSim sim = pc::GloveSim::from_setting("none");
    EXPECT_EQ(sim.kind(), pc::GloveSim::Kind::none);
    EXPECT_FALSE(sim.present());
    std::optional<pc::GloveSample> script;
    // The callback captures script by reference and is asked again later, so assigning script
    // below takes effect without a second set_override. An empty optional means no override.
    sim.set_override([&] { return script; });
    EXPECT_FALSE(sim.present());
    script = pc::GloveSample{10, -4, 3, 1, 0, 0xFF};
    EXPECT_TRUE(sim.present());
    EXPECT_EQ(sim.sample(1000 * ms).x, 10);
    EXPECT_TRUE(pc::GloveSim::from_setting("still").present());
}

TEST(GloveSim, ScriptSampleWinsWhileThere)
{
    pc::GloveSim sim(pc::GloveSim::Kind::wave);
    std::optional<pc::GloveSample> script;
    sim.set_override([&] { return script; });
    // With the override set but empty, the wave still comes through; the same time after the
    // assignment gives the script's sample.
    EXPECT_EQ(sim.sample(1000 * ms).fingers, pc::wave_sample(1000 * ms).fingers);
    script = pc::GloveSample{10, -4, 3, 1, 0, 0xFF};
    const pc::GloveSample g = sim.sample(1000 * ms);
    EXPECT_EQ(g.x, 10);
    EXPECT_EQ(g.y, -4);
    EXPECT_EQ(g.z, 3);
    EXPECT_EQ(g.rot, 1);
    EXPECT_EQ(g.fingers, 0);
}

}  // namespace
