// The PC end to end: pcprobe draws pages through the map mask and the
// latches and flips between them; scripts drive it headless.
#include <gtest/gtest.h>

#include "run.h"
#include "pc/host/snapshot.h"
#include "pc/linux/png.h"

namespace {

// Runs pcprobe as a separate program and judges it from outside, by its exit status, its printed
// key lines, its error stream and the snapshots the script takes. Script lines take effect in
// order, so a snap shows the page left by the keys before it. The probe leaves its key loop only
// on Esc; a script therefore ends with that key, and a run without one depends on the timeout.
const std::string probe = e2e::program("tests/e2e/pcprobe");

// Uses EXPECT because gtest's ASSERT macros cannot return from a function that yields a value.
// After a failed read the caller still gets a picture, so its size must be checked before pixels
// are read.
pc::Picture load(const std::string& path)
{
    pc::Picture pic;
    std::string error;
    EXPECT_TRUE(pc::read_png(path, &pic, &error)) << path << ": " << error;
    return pic;
}

TEST(PcProbe, SnapShowsTheLatchCopiedPageAndFollowsAFlip)
{
    const std::string dir = e2e::fresh_dir("probe-flip");
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = "snap first.png\nkey n\nsnap second.png\nsnap second.pcx\nkey Esc\n";
    const e2e::RunResult r = e2e::run(probe, {}, o);
    ASSERT_EQ(r.status, 0) << r.err;

    const pc::Picture first = load(dir + "/first.png");
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(first.height, 200);
    // Page 2: the bars copied from page 1, row 100 filled with colour 14.
    for (int x = 0; x < 320; x += 7) {
        EXPECT_EQ(first.at(x, 50), 1 + x / 40) << "x " << x;
        EXPECT_EQ(first.at(x, 100), 14) << "x " << x;
    }
    EXPECT_EQ(first.at(0, 0), 15);
    // The neighbours of both corner pixels still have their bar's colour, so a copy that smeared
    // one plane's pixel over a group of four would fail here.
    EXPECT_EQ(first.at(1, 0), 1);
    EXPECT_EQ(first.at(319, 199), 15);
    EXPECT_EQ(first.at(318, 199), 8);
    // The palette is the BIOS default: colour 1 blue, 14 yellow.
    EXPECT_EQ(first.palette[1 * 3 + 2], 42);
    EXPECT_EQ(first.palette[14 * 3 + 0], 63);
    EXPECT_EQ(first.palette[14 * 3 + 2], 21);

    // After the key, the snap shows the program's answer: page 1, no yellow row.
    const pc::Picture second = load(dir + "/second.png");
    for (int x = 1; x < 320; x += 7) EXPECT_EQ(second.at(x, 100), 1 + x / 40) << "x " << x;

    std::string message;
    EXPECT_TRUE(e2e::matches_expected(dir + "/first.png", "pcprobe-page2", &message)) << message;

    // The PCX snapshot: the programs' layout, 8 bits, trailing palette x 4.
    const std::string pcx = e2e::read_file(dir + "/second.pcx");
    // Keeps the offsets below in range: a 128-byte header, then at the end a marker byte and 768
    // palette bytes.
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(static_cast<uint8_t>(pcx[0]), 10);
    EXPECT_EQ(static_cast<uint8_t>(pcx[3]), 8);
    // The last column, low byte first: 63 | 1 << 8 = 319.
    EXPECT_EQ(static_cast<uint8_t>(pcx[8]) | static_cast<uint8_t>(pcx[9]) << 8, 319);
    EXPECT_EQ(static_cast<uint8_t>(pcx[pcx.size() - 769]), 12);
    // Needs the cast: 63 * 4 = 252 would read as -4 where char is signed.
    EXPECT_EQ(static_cast<uint8_t>(pcx[pcx.size() - 768 + 14 * 3]), 63 * 4);
}

// The high byte is the scan code and the low byte the character: 1071 is key 10 with 'q' (71).
// Keys without a character have 00 there. All cases share one run, and the whole output is
// compared, so a lost, extra or reordered key fails too. Esc ends the probe before it prints, so
// it adds no line.
TEST(PcProbe, ScriptKeysArriveWithTheirBiosCodes)
{
    struct Case { const char* line; const char* printed; };
    const Case cases[] = {
        {"key q", "key 1071 shift 00"},        {"key *", "key 092A shift 00"},
        {"key ?", "key 353F shift 00"},        {"key ^", "key 075E shift 00"},
        {"key Left", "key 4B00 shift 00"},     {"key Right", "key 4D00 shift 00"},
        {"key Up", "key 4800 shift 00"},       {"key Down", "key 5000 shift 00"},
        {"key PgUp", "key 4900 shift 00"},     {"key PgDn", "key 5100 shift 00"},
        {"key Home", "key 4700 shift 00"},     {"key End", "key 4F00 shift 00"},
        {"key Ins", "key 5200 shift 00"},      {"key Del", "key 5300 shift 00"},
        {"key F1", "key 3B00 shift 00"},       {"key F10", "key 4400 shift 00"},
        {"key Ctrl+Left", "key 7300 shift 04"},  {"key Ctrl+Right", "key 7400 shift 04"},
        {"key Ctrl+PgUp", "key 8400 shift 04"},  {"key Ctrl+PgDn", "key 7600 shift 04"},
        {"key Shift+Left", "key 4B00 shift 02"}, {"key Enter", "key 1C0D shift 00"},
        {"key Backspace", "key 0E08 shift 00"},  {"key Tab", "key 0F09 shift 00"},
        {"key Space", "key 3920 shift 00"},      {"key Ctrl+a", "key 1E01 shift 04"},
    };
    std::string script, expected;
    for (const Case& c : cases) {
        script += std::string(c.line) + "\n";
        expected += std::string(c.printed) + "\n";
    }
    script += "type a-Z\nkey Esc\n";
    expected += "key 1E61 shift 00\nkey 0C2D shift 00\nkey 2C5A shift 00\n";
    e2e::RunOptions o;
    o.script = script;
    const e2e::RunResult r = e2e::run(probe, {}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST(PcProbe, WatchdogEndsAStuckProgramWithStatus124)
{
    e2e::RunOptions o;
    // No script means no Esc, so only the timeout can end this run.
    o.timeout_s = 1;
    const e2e::RunResult r = e2e::run(probe, {}, o);
    EXPECT_EQ(r.status, 124);
    EXPECT_NE(r.err.find("DESKVR_TIMEOUT"), std::string::npos) << r.err;
}

TEST(PcProbe, BadSettingsAndScriptLinesAreReportedAndTheRunGoesOn)
{
    e2e::RunOptions o;
    o.script = "key q\nfrobnicate 3\nkey Shift+Nowhere\nwait -5\nsnap picture.gif\nkey Esc\n";
    o.env = {{"DESKVR_SCALE", "huge"}, {"DESKVR_COM2", "modem"}, {"DESKVR_GLOVE", "dance"}};
    const e2e::RunResult r = e2e::run(probe, {}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "key 1071 shift 00\n");
    for (const char* needle : {"DESKVR_SCALE='huge'", "DESKVR_COM2='modem'", "DESKVR_GLOVE='dance'",
                               "script.txt:2:", "script.txt:3:", "script.txt:4:", "script.txt:5:"})
        EXPECT_NE(r.err.find(needle), std::string::npos) << needle << " in:\n" << r.err;
}

TEST(PcProbe, WindowWithoutADisplayMakesTheModeSetFail)
{
    e2e::RunOptions o;
    o.env = {{"DESKVR_VIDEO", "window"}};
    o.script = "key Esc\n";
    const e2e::RunResult r = e2e::run(probe, {}, o);
    // The probe reads the video mode back after setting it and returns 1 unless it is 0x13. The
    // second message below is its own.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DESKVR_VIDEO=window"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot enter graphics mode"), std::string::npos) << r.err;
}

TEST(PcProbe, MissingScriptIsReported)
{
    e2e::RunOptions o;
    o.env = {{"DESKVR_SCRIPT", "/nonexistent/script.txt"}};
    // With no script to send Esc, the timeout bounds the run.
    o.timeout_s = 1;
    const e2e::RunResult r = e2e::run(probe, {}, o);
    EXPECT_NE(r.err.find("DESKVR_SCRIPT='/nonexistent/script.txt'"), std::string::npos) << r.err;
}

}  // namespace
