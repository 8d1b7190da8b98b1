// demo end to end in stereo (-3): the eye pictures as the host composes
// them side by side and as anaglyph, for shutter glasses and for the mirror
// viewer, checked at positions the eye views' numbers give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "run.h"
#include "pc/host/rgb_picture.h"
#include "pc/host/snapshot.h"
#include "pc/linux/png.h"

namespace {

// Two squares facing the viewer, who orbits the origin at 7000 units: a
// yellow one right of centre at the convergence distance (z 0), a white one
// above centre at half that distance.
const char* const scene_plg =
    "conv 4 2\n100 -400 0\n300 -400 0\n300 -200 0\n100 -200 0\n0x000E 4 0 1 2 3\n0x000E 4 3 2 1 0\n"
    "near 4 2\n-60 100 -3500\n60 100 -3500\n60 220 -3500\n-60 220 -3500\n0x000F 4 0 1 2 3\n0x000F 4 3 2 1 0\n";
constexpr double convergence_z = 7000, near_z = 3500;

// The eye views of a set-up (screen distance, width and pixels, eye spacing,
// convergence, world scale 10): the eye views' zoom, each eye's centre shift,
// half the eye separation in world units.
struct Setup {
    int64_t distance, width, pixels, spacing, convergence;
    int half_window;  // half the eye view's window, in pixels
    // Columns between the two eyes' centres in their pictures beyond the
    // shifts: the mirror turns round the screen's whole right half (160 to
    // 319) while the right eye's window is 159 to 318, centred on 238, so
    // its centre comes out at 319 - (238 - 10) = 91 of the half, two right
    // of the left eye's 79 - 10.
    int centre_gap_extra;
    constexpr int64_t zoom() const { return distance * 131072 / width; }
    constexpr int shift() const { return static_cast<int>(pixels * distance * spacing / (2 * convergence * width)); }
    constexpr int half_eyes() const { return static_cast<int>((int64_t{10 << 16} * spacing) >> 17); }
    // Left eye's column minus the right eye's for a point at depth z.
    double disparity(double z) const
    {
        const double scale = zoom() / 65536.0 * half_window;
        return 2 * half_eyes() * scale / z - 2 * shift() - centre_gap_extra;
    }
};
constexpr Setup glasses{700, 240, 320, 55, 700, 159, 0};
constexpr Setup mirror_viewer{200, 120, 160, 55, 700, 79, 2};

struct Spot {
    int count = 0;
    double x = 0, y = 0;
};

// Where the pixels unlike the background lie in columns [x0, x0 + w) and
// rows [y0, y1) of a composed picture.
Spot spot(const pc::RgbPicture& p, int x0, int w, int y0, int y1)
{
    const uint8_t* bg = p.at(x0 + 2, p.height - 2);
    Spot s;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t* c = p.at(x, y);
            if (c[0] == bg[0] && c[1] == bg[1] && c[2] == bg[2]) continue;
            ++s.count;
            s.x += x - x0;
            s.y += y;
        }
    if (s.count) {
        s.x /= s.count;
        s.y /= s.count;
    }
    return s;
}

struct Stereo {
    e2e::RunResult result;
    std::string dir;
    pc::RgbPicture picture;
};

// demo with the words given, in a DESKVR_STEREO mode, snapped as PNG and
// PCX once the timer interrupt has shown both eyes many times over.
Stereo run_stereo(const std::string& name, const std::string& mode, const std::vector<std::string>& words)
{
    Stereo s;
    s.dir = e2e::fresh_dir(name);
    e2e::write_file(s.dir + "/scene.plg", scene_plg);
    e2e::RunOptions o;
    o.cwd = s.dir;
    o.script = "wait 1000\nsnap eyes.png\nsnap page.pcx\nkey q\nkey y\n";
    o.env = {{"DESKVR_STEREO", mode}, {"DESKVR_GLOVE", "still"}};
    o.timeout_s = 60;
    std::vector<std::string> args = words;
    args.push_back("scene.plg");
    s.result = e2e::run(e2e::program("demo/demo"), args, o);
    std::string error;
    EXPECT_TRUE(pc::read_png_rgb(s.dir + "/eyes.png", &s.picture, &error)) << name << ": " << error;
    return s;
}

// Glasses on the second port, so that the glove box keeps the first.
const std::vector<std::string> glasses_words = {"-3", "-2"};

TEST(DemoStereo, SideBySideHoldsBothEyesAtTheirDisparities)
{
    const Stereo s = run_stereo("stereo-sbs", "sbs", glasses_words);
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    ASSERT_EQ(s.picture.width, 640);
    ASSERT_EQ(s.picture.height, 200);
    static_assert(glasses.shift() == 36 && 2 * glasses.half_eyes() == 550);

    // Rows from 20 down: the eye marks stay out.
    const Spot conv_l = spot(s.picture, 0, 320, 100, 200), conv_r = spot(s.picture, 320, 320, 100, 200);
    const Spot near_l = spot(s.picture, 0, 320, 20, 100), near_r = spot(s.picture, 320, 320, 20, 100);
    for (const Spot* e : {&conv_l, &conv_r, &near_l, &near_r}) ASSERT_GT(e->count, 100) << "an eye lacks a square";

    // At the convergence distance both eyes see the square at one place
    // (less than a pixel apart: the eyes' shift is 36 of 36.7 pixels).
    EXPECT_NEAR(conv_l.x - conv_r.x, glasses.disparity(convergence_z), 1.0);
    EXPECT_NEAR(conv_l.x, conv_r.x, 1.0);
    EXPECT_DOUBLE_EQ(conv_l.y, conv_r.y);
    EXPECT_GT(conv_l.x, 160) << "the square right of centre";
    // Nearer, the left eye sees it further right: about 74 pixels.
    EXPECT_NEAR(near_l.x - near_r.x, glasses.disparity(near_z), 1.0);
    EXPECT_DOUBLE_EQ(near_l.y, near_r.y);

    // The .pcx snapshot is still the displayed page: 320 by 200, indexed.
    const std::string pcx = e2e::read_file(s.dir + "/page.pcx");
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(pcx[0], 10);
    EXPECT_EQ(static_cast<uint8_t>(pcx[8]) | static_cast<uint8_t>(pcx[9]) << 8, 319);
    EXPECT_EQ(static_cast<uint8_t>(pcx[10]) | static_cast<uint8_t>(pcx[11]) << 8, 199);
    EXPECT_EQ(pcx[pcx.size() - 769], 12) << "palette trailer";
}

TEST(DemoStereo, AnaglyphRedFollowsTheLeftEyeGreenAndBlueTheRight)
{
    const Stereo pair = run_stereo("stereo-pair", "sbs", glasses_words);
    const Stereo ana = run_stereo("stereo-anaglyph", "anaglyph", glasses_words);
    ASSERT_EQ(pair.result.status, 0) << pair.result.err;
    ASSERT_EQ(ana.result.status, 0) << ana.result.err;
    ASSERT_EQ(pair.picture.width, 640);
    ASSERT_EQ(ana.picture.width, 320);
    ASSERT_EQ(ana.picture.height, 200);

    // Where an eye's picture departs from its background, its channels of
    // the anaglyph depart from the background's too, and only there: the
    // other eye leaks into them by less than the threshold (the matrix's
    // ghost reduction mixes a little of each eye into the other's channels).
    auto differs = [](const uint8_t* a, const uint8_t* b) { return a[0] != b[0] || a[1] != b[1] || a[2] != b[2]; };
    const uint8_t* bg_l = pair.picture.at(2, 198);
    const uint8_t* bg_r = pair.picture.at(322, 198);
    const uint8_t* bg_a = ana.picture.at(2, 198);
    constexpr int threshold = 30;
    int left_seen = 0, right_seen = 0, wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool left = differs(pair.picture.at(x, y), bg_l);
            const bool right = differs(pair.picture.at(320 + x, y), bg_r);
            const uint8_t* a = ana.picture.at(x, y);
            const bool red = std::abs(a[0] - bg_a[0]) > threshold;
            const bool cyan = std::abs(a[1] - bg_a[1]) > threshold || std::abs(a[2] - bg_a[2]) > threshold;
            left_seen += left;
            right_seen += right;
            if (red != left || cyan != right) ++wrong;
        }
    EXPECT_GT(left_seen, 500);
    EXPECT_GT(right_seen, 500);
    EXPECT_EQ(wrong, 0);
    // The near square seen by one eye only: red alone for the left eye,
    // green and blue alone for the right.
    const Spot near_l = spot(pair.picture, 0, 320, 20, 100), near_r = spot(pair.picture, 320, 320, 20, 100);
    const uint8_t* only_left = ana.picture.at(static_cast<int>(near_l.x) + 8, static_cast<int>(near_l.y));
    const uint8_t* only_right = ana.picture.at(static_cast<int>(near_r.x) - 8, static_cast<int>(near_r.y));
    EXPECT_GT(only_left[0], bg_a[0] + threshold);
    EXPECT_GT(only_right[1], bg_a[1] + threshold);

    // In the anaglyph alone: the near square's red image lies right of its
    // cyan one by the eyes' disparity.
    double red_x = 0, cyan_x = 0;
    int reds = 0, cyans = 0;
    for (int y = 20; y < 100; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t* a = ana.picture.at(x, y);
            const bool red = std::abs(a[0] - bg_a[0]) > threshold;
            const bool cyan = std::abs(a[1] - bg_a[1]) > threshold;
            if (red && !cyan) red_x += x, ++reds;
            if (cyan && !red) cyan_x += x, ++cyans;
        }
    ASSERT_GT(reds, 100);
    ASSERT_GT(cyans, 100);
    // The square is narrower than the disparity: the two images do not overlap.
    EXPECT_NEAR(red_x / reds - cyan_x / cyans, glasses.disparity(near_z), 1.0);
}

TEST(DemoStereo, MirrorViewerHalvesAreShownUnmirrored)
{
    const Stereo s = run_stereo("stereo-mirror", "sbs", {"-3", "-m"});
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    ASSERT_EQ(s.picture.width, 320) << "the two halves of the screen";
    static_assert(mirror_viewer.shift() == 10);

    const Spot conv_l = spot(s.picture, 0, 160, 100, 200), conv_r = spot(s.picture, 160, 160, 100, 200);
    const Spot near_l = spot(s.picture, 0, 160, 0, 100), near_r = spot(s.picture, 160, 160, 0, 100);
    for (const Spot* e : {&conv_l, &conv_r, &near_l, &near_r}) ASSERT_GT(e->count, 20) << "a half lacks a square";
    // Turned back round, the right eye sees the yellow square right of its
    // centre too, where the left eye sees it (the mirror reflects the whole
    // right half of the screen, a column wider than the eye's window).
    EXPECT_GT(conv_l.x, 80);
    EXPECT_GT(conv_r.x, 80);
    EXPECT_NEAR(conv_l.x - conv_r.x, mirror_viewer.disparity(convergence_z), 1.0);
    EXPECT_NEAR(near_l.x - near_r.x, mirror_viewer.disparity(near_z), 1.0);
    EXPECT_GT(near_l.x, near_r.x);

    // As anaglyph the mirror viewer's eyes overlap in one half-width picture.
    const Stereo a = run_stereo("stereo-mirror-anaglyph", "anaglyph", {"-3", "-m"});
    ASSERT_EQ(a.result.status, 0) << a.result.err;
    EXPECT_EQ(a.picture.width, 160);
    EXPECT_EQ(a.picture.height, 200);
}

// Glasses on the glove box's port starve the box: demo says so once, and
// names the way out; elsewhere it says nothing.
TEST(DemoStereo, GlassesOnTheGloveBoxsPortAreWarnedAboutOnceNamingTheSecondPort)
{
    struct Case {
        std::vector<std::string> switches;
        bool warned;
    };
    for (const Case& c : {Case{{"-3"}, true}, Case{{"-3", "-1"}, true}, Case{{"-3", "-2"}, false},
                          Case{{"-3", "-m"}, false}, Case{{}, false}}) {
        e2e::RunOptions o;
        o.cwd = e2e::copy_of_worlds("stereo-port");
        o.script = "key q\nkey y\n";
        o.env = {{"DESKVR_CLOCK", "virtual"}};
        std::vector<std::string> args = c.switches;
        args.push_back("cube.plg");
        const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), args, o);
        std::string words;
        for (const std::string& w : c.switches) words += w + " ";
        EXPECT_EQ(r.status, 0) << words << r.err;
        const std::string first = "The shutter glasses (-3) are on the first serial port";
        const size_t at = r.err.find(first);
        EXPECT_EQ(at != std::string::npos, c.warned) << words << r.err;
        if (at == std::string::npos) continue;
        EXPECT_EQ(r.err.find(first, at + 1), std::string::npos) << "once:\n" << r.err;
        EXPECT_NE(r.err.find("with -2 (demo -3 -2)", at), std::string::npos) << r.err;
    }
}

TEST(DemoStereo, AlternateShowsTheMonitorsPages)
{
    const std::string dir = e2e::fresh_dir("stereo-alternate");
    e2e::write_file(dir + "/scene.plg", scene_plg);
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = "wait 500\nsnap page.png\nkey q\nkey y\n";
    o.env = {{"DESKVR_STEREO", "alternate"}};
    const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), {"-3", "-2", "scene.plg"}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    pc::Picture page;
    std::string error;
    ASSERT_TRUE(pc::read_png(dir + "/page.png", &page, &error)) << error;
    ASSERT_EQ(page.width, 320);
    ASSERT_EQ(page.height, 200);
    // One eye's page as it is: its mark drawn, the other eye's absent.
    auto mark_pixels = [&](int x0) {
        int n = 0;
        for (int y = 10; y < 18; ++y)
            for (int x = x0; x < x0 + 8; ++x) n += page.at(x, y) == 0;
        return n;
    };
    const int left_mark = mark_pixels(20), right_mark = mark_pixels(300);
    EXPECT_TRUE((left_mark > 0) != (right_mark > 0)) << "L " << left_mark << ", R " << right_mark;
}

}  // namespace
