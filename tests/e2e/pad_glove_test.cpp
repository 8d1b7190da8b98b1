// hand and demo played with a gamepad: DESKVR_GLOVE=gamepad, headless, with
// the script's pad lines working a pad made by SDL's virtual joystick. The
// hand moves with the left stick and the triggers, and the fist closes on A.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/host/snapshot.h"
#include "run.h"

namespace {

e2e::RunResult run_with_pad(const std::string& prog, const std::string& dir, const std::string& script)
{
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = script;
    // The same run every time: the pad's rates count in the PC's own time.
    o.env = {{"DESKVR_COM1", "serbox"}, {"DESKVR_GLOVE", "gamepad"}, {"DESKVR_CLOCK", "virtual"}};
    o.timeout_s = 60;
    return e2e::run(e2e::program(prog), {}, o);
}

// A build without SDL2 has no gamepads: it says so, and the tests of the pad have nothing to run.
#define SKIP_WITHOUT_SDL(r)                                                      \
    if ((r).err.find("this build has no SDL2") != std::string::npos) GTEST_SKIP() << (r).err

// The pad's moves, each followed by a snapshot: at rest, pushed right and
// up and reached into the room, then a fist there.
std::string pad_moves(int settle_ms)
{
    const std::string settle = "wait " + std::to_string(settle_ms) + "\n";
    return "pad attach\n" + settle + "snap rest.png\n" +
           "pad leftx 32767\npad lefty -32768\npad righttrigger 32767\nwait 300\n"
           "pad leftx 0\npad lefty 0\npad righttrigger 0\n" + settle + "snap moved.png\n" +
           "pad a 1\n" + settle + "snap fist.png\n" + "pad a 0\npad detach\n";
}

void expect_pictures(const std::string& dir, const std::string& prefix)
{
    for (const char* n : {"rest", "moved", "fist"}) {
        std::string message;
        EXPECT_TRUE(e2e::matches_expected(dir + "/" + n + ".png", prefix + n, &message)) << message;
    }
    const pc::Picture rest = e2e::picture(dir + "/rest.png"), moved = e2e::picture(dir + "/moved.png"),
                      fist = e2e::picture(dir + "/fist.png");
    EXPECT_NE(rest.pixels, moved.pixels) << "the hand moved";
    EXPECT_NE(moved.pixels, fist.pixels) << "the fist closed";
}

TEST(PadGlove, PlaysHand)
{
    const std::string dir = e2e::fresh_dir("hand-pad");
    // The cube flies on by itself; in the PC's own time it flies the same way
    // in every run.
    const e2e::RunResult r = run_with_pad("hand/hand", dir, "key Space\n" + pad_moves(200) + "key q\n");
    SKIP_WITHOUT_SDL(r);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("deskvr: gamepad 'Virtual Controller' drives the glove"), std::string::npos) << r.err;
    expect_pictures(dir, "hand-pad-");
}

TEST(PadGlove, PlaysDemo)
{
    const std::string dir = e2e::copy_of_worlds("demo-pad");
    const e2e::RunResult r = run_with_pad("demo/demo", dir, pad_moves(800) + "key q\nkey y\n");
    SKIP_WITHOUT_SDL(r);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_pictures(dir, "demo-pad-");
}

// A glove with nothing to read (no pad attached; the mouse, headless) holds
// still and says why, once.
TEST(GloveWithoutInput, HoldsStillAndSaysSoOnce)
{
    struct Case {
        const char* glove;
        const char* why;
    };
    for (const Case& c : {Case{"gamepad", "no gamepad attached; the glove holds still until one comes"},
                          Case{"mouse", "no window; the glove holds still"}}) {
        e2e::RunOptions o;
        o.cwd = e2e::fresh_dir(std::string("hand-still-") + c.glove);
        o.script = "key Space\nwait 300\nkey q\n";
        o.env = {{"DESKVR_COM1", "serbox"}, {"DESKVR_GLOVE", c.glove}};
        const e2e::RunResult r = e2e::run(e2e::program("hand/hand"), {}, o);
        SKIP_WITHOUT_SDL(r);
        ASSERT_EQ(r.status, 0) << c.glove << ": " << r.err;
        const std::string note = std::string("deskvr: DESKVR_GLOVE=") + c.glove + ": " + c.why + "\n";
        EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(note), r.err.rfind(note)) << r.err;
    }
}

TEST(PadGlove, PadLinesWithoutAGamepadGloveAreReportedOnce)
{
    const std::string dir = e2e::fresh_dir("hand-pad-lines");
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = "key Space\npad attach\npad a 1\nwait 100\nkey q\n";
    o.env = {{"DESKVR_COM1", "serbox"}};
    const e2e::RunResult r = e2e::run(e2e::program("hand/hand"), {}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string note = "deskvr: DESKVR_SCRIPT: line 2: pad lines need DESKVR_GLOVE=gamepad (line skipped)\n";
    EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("line 3"), std::string::npos) << "said once:\n" << r.err;
}

}  // namespace
