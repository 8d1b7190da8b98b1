// demo end to end: start-up with switches and files, the quit command, the
// closing text and the exit status, run headless with input scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"

namespace {

namespace fs = std::filesystem;

const std::string demo = e2e::program("demo/demo");
const std::string quit = "key q\nkey y\n";

e2e::RunResult run_demo(const std::vector<std::string>& args, const std::string& script, const std::string& dir = "",
                        double timeout_s = 30)
{
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = script;
    o.timeout_s = timeout_s;
    return e2e::run(demo, args, o);
}

// A folder holding the glove hand, so that start-up reads it quietly.
std::string dir_with_hand(const std::string& name)
{
    const std::string dir = e2e::fresh_dir(name);
    for (const auto& entry : fs::directory_iterator(e2e::source_dir() + "/worlds")) {
        const std::string file = entry.path().filename().string();
        if (file == "hand.fig" || (file[0] == 'h' && entry.path().extension() == ".plg"))
            fs::copy_file(entry.path(), fs::path(dir) / file);
    }
    return dir;
}

TEST(DemoStartup, QuitsWithQAndYAndPrintsTheClosingText)
{
    const e2e::RunResult r = run_demo({}, quit);
    EXPECT_EQ(r.status, 0) << r.err;
    // Without hand.fig in the folder the glove hand is reported missing.
    EXPECT_EQ(r.err.rfind("Could not open 'hand.fig': No such file or directory\n", 0), 0u) << r.err;
    e2e::expect_closing_text(r.err);
}

TEST(DemoStartup, EscAndCapitalYQuitAsWell)
{
    const e2e::RunResult r = run_demo({}, "key Esc\nkey Y\n", dir_with_hand("demo-esc"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::lines_of(r.err).size(), 14u) << r.err;  // the hand read quietly: only the closing text
    e2e::expect_closing_text(r.err);
}

TEST(DemoStartup, AnotherAnswerDoesNotQuit)
{
    // q then n: the program goes on until the watchdog ends it.
    const e2e::RunResult r = run_demo({}, "key q\nkey n\n", "", 2);
    EXPECT_EQ(r.status, 124) << r.err;
    // ... and a later q, y still quits.
    const e2e::RunResult again = run_demo({}, "key q\nkey n\nkey F1\nkey Q\nkey y\n");
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST(DemoStartup, UnknownAndDanglingSwitchesAreIgnored)
{
    const e2e::RunResult r = run_demo({"-x", "-c"}, quit, dir_with_hand("demo-switches"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Could not open"), std::string::npos) << r.err;
    e2e::expect_closing_text(r.err);
}

TEST(DemoStartup, MissingFileIsReported)
{
    const e2e::RunResult r = run_demo({"missing.plg", "-s", "2.5", "nofigure"}, quit, dir_with_hand("demo-missing"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("Could not open 'missing.plg': No such file or directory\n"
                          "Could not open 'nofigure': No such file or directory\n", 0), 0u) << r.err;
    e2e::expect_closing_text(r.err);
}

TEST(DemoStartup, LoadErrorIsReportedAndWaitsForAKey)
{
    const std::string dir = dir_with_hand("demo-load-error");
    e2e::write_file(dir + "/broken.plg", "good 3 1\n0 0 0\n100 0 0\n0 100 0\n0x1F0A 3 0 1 2\nbad 3 1\n0 0 0\n1 *2 3\n");
    // The first q answers the wait; the second opens the quit prompt. Had
    // there been no wait, q and q would not quit and the watchdog would end it.
    const e2e::RunResult r = run_demo({"broken.plg"}, "key q\nkey q\nkey y\n", dir, 10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("Load error: -5 in 'broken.plg' line 8: a vertex needs three numbers\n"
                          "Press a key to go on\n",
                          0),
              0u)
        << r.err;
    e2e::expect_closing_text(r.err);
}

TEST(DemoStartup, UpperCasePlgNameIsReadAsAFigure)
{
    const std::string dir = dir_with_hand("demo-cube");
    const std::string broken = "cube 3 1\n0 0 0\n1 *2 3\n";  // a load error if it were read as PLG
    e2e::write_file(dir + "/CUBE.PLG", broken);
    const e2e::RunResult r = run_demo({"CUBE.PLG"}, quit, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Load error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Could not open"), std::string::npos) << r.err;
    e2e::expect_closing_text(r.err);
}

TEST(DemoStartup, SampleWorldsLoadQuietly)
{
    const std::string dir = e2e::copy_of_worlds("demo-worlds");
    const e2e::RunResult r =
        run_demo({"house.plg", "cube.plg", "ball.plg", "arm.fig", "table.fig", "-m", "-a", "floor.plg"}, quit, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::lines_of(r.err).size(), 14u) << r.err;
    e2e::expect_closing_text(r.err);
}

}  // namespace
