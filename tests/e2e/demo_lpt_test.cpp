// demo end to end with the glove on the parallel port (-g): the wait for
// the first sample, and the hand posed from the simulated Power Glove.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"
#include "pc/host/snapshot.h"
#include "pc/linux/png.h"
#include "pc/pc.h"

namespace {

const std::string demo = e2e::program("demo/demo");

e2e::RunResult run_lpt(const std::string& dir, const std::string& lpt, const std::string& script)
{
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = script;
    o.timeout_s = 60;
    o.env = {{"DESKVR_LPT1", lpt}, {"DESKVR_GLOVE", "still"}, {"DESKVR_COM1", "serbox"}};
    return e2e::run(demo, {"-g"}, o);
}

// The misses counter at (20, 190): reads the digits drawn in colour 0 with
// the BIOS font, -1 when the cells hold no number. The cells are then
// painted over, since the count depends on the host's speed.
int take_misses(pc::Picture* p)
{
    constexpr int x0 = 20, y0 = 190, cells = 5;
    int value = -1;
    for (int c = 0; c < cells; ++c) {
        int digit = -1;
        for (int d = 0; d <= 9 && digit < 0; ++d) {
            const uint8_t* glyph = pc::bios_font8x8(static_cast<uint8_t>('0' + d));
            bool same = true;
            for (int r = 0; r < 8 && same; ++r)
                for (int b = 0; b < 8 && same; ++b)
                    same = ((glyph[r] >> (7 - b)) & 1) == (p->at(x0 + 8 * c + b, y0 + r) == 0);
            if (same) digit = d;
        }
        if (digit < 0) break;
        value = (value < 0 ? 0 : value * 10) + digit;
    }
    for (int y = y0; y < y0 + 8; ++y)
        for (int x = x0; x < x0 + 8 * cells; ++x) p->pixels[static_cast<size_t>(y) * p->width + x] = 0;
    return value;
}

TEST(DemoLpt, WithNothingOnThePortItWaitsForTheGloveUntilAKey)
{
    const std::string dir = e2e::copy_of_worlds("demo-lpt-none");
    const e2e::RunResult r = run_lpt(dir, "none", "wait 500\nsnap waiting.png\nkey x\n");
    EXPECT_EQ(r.status, 0) << r.err;
    e2e::expect_closing_text(r.err);
    std::string msg;
    EXPECT_TRUE(e2e::matches_expected(dir + "/waiting.png", "demo-lpt-waiting", &msg)) << msg;
}

// Glove poses, each held until the filters have settled, in this order.
struct Pose {
    const char* name;
    const char* glove;  // x y z rot fingers keys
};
const Pose poses[] = {
    {"demo-lpt-open", "10 -4 3 1 0 255"},        // right of centre, a little low, flat hand
    {"demo-lpt-rolled", "-25 12 10 4 0x1B 255"}, // up left, nearer, rolled 90 degrees, fingers bending in turn
    {"demo-lpt-fist", "0 0 -10 1 0xFF 255"},     // farther, a fist
};

TEST(DemoLpt, TheHandFollowsTheParallelPortGlove)
{
    const std::string dir = e2e::copy_of_worlds("demo-lpt-glove");
    std::string script;
    for (const Pose& p : poses) script += std::string("glove ") + p.glove + "\nwait 600\nsnap " + p.name + ".png\n";
    script += "key q\nkey y\n";
    const e2e::RunResult r = run_lpt(dir, "glove", script);
    EXPECT_EQ(r.status, 0) << r.err;
    e2e::expect_closing_text(r.err);
    for (const Pose& p : poses) {
        pc::Picture pic;
        std::string error;
        ASSERT_TRUE(pc::read_png(dir + "/" + p.name + ".png", &pic, &error)) << p.name << ": " << error;
        EXPECT_GE(take_misses(&pic), 0) << p.name << ": no misses counter at (20, 190)";
        const std::string masked = dir + "/" + p.name + "-masked.png";
        ASSERT_TRUE(pc::write_png(pic, masked, &error)) << error;
        std::string msg;
        EXPECT_TRUE(e2e::matches_expected(masked, p.name, &msg)) << msg;
    }
}

}  // namespace
