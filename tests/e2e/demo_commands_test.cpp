// demo's commands end to end, as a user at the keyboard and the mouse would
// use them on the sample worlds: orbiting and zooming, the help, status and
// palette panels, loading and saving files, the screen capture, selecting
// with the mouse and editing through the menus, the paint tools, joining
// figures, and the view window dragged with the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"
#include "pc/host/snapshot.h"
#include "pc/pc.h"
#include "tests/glyphs.h"

namespace {

namespace fs = std::filesystem;

const std::string demo = e2e::program("demo/demo");
const std::string quit = "key q\nkey y\n";

// A copy of the sample worlds without the glove hand, so that nothing but
// the commands moves the picture.
std::string worlds(const std::string& name)
{ return e2e::copy_of_worlds(name, {"hand.fig"}); }

e2e::RunResult run_demo(const std::string& dir, const std::vector<std::string>& args, const std::string& script)
{
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = script;
    o.timeout_s = 60;
    o.env = {{"DESKVR_GLOVE", "still"}};
    return e2e::run(demo, args, o);
}

void expect_picture(const std::string& dir, const std::string& snap, const std::string& name)
{
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(dir + "/" + snap, name, &message)) << message;
}

// The character of the 8x8 cell at (x, y) of a panel (text colour 14 on
// panel colour 4); 0 when the cell is not panel text.
char cell(const pc::Picture& p, int x, int y)
{
    if (x < 0 || x + 8 > p.width || y < 0 || y + 8 > p.height) return 0;
    uint64_t bits = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const uint8_t v = p.at(x + c, y + r);
            if (v == 14) bits |= uint64_t{0x80} >> c << (8 * (7 - r));
            else if (v != 4) return 0;
        }
    return test_glyphs::char_of(bits, 0);
}

// The text of the message panel in the middle of the picture.
std::string message(const pc::Picture& p)
{
    for (int n = 1; n <= 36; ++n) {
        const int x = (160 - (8 * n + 16) / 2) & 0xFF8;
        std::string text;
        for (int i = 0; i < n; ++i) text += cell(p, x + 8 + 8 * i, 96);
        if (text.find('\0') != std::string::npos) continue;
        if (cell(p, x, 96) != ' ' || cell(p, x + 8 * n + 8, 96) != ' ' || cell(p, x + 8 * n + 16, 96) != 0) continue;
        return text;
    }
    return "(no message)";
}

int count_color(const pc::Picture& p, uint8_t color)
{
    int n = 0;
    for (uint8_t v : p.pixels) n += v == color;
    return n;
}

// A mouse line that changes nothing: read by the main loop's next pass, it
// keeps the keys and snaps after it from being taken by a command's own
// polling (the editing and paint commands empty the keyboard buffer).
std::string still(int x, int y) { return "mouse " + std::to_string(x) + " " + std::to_string(y) + " 0\n"; }

// A click at (x, y) that the main loop takes as one mouse report.
std::string click(int x, int y)
{
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "mouse " + at + " 1\nmouse " + at + " 0\n" + still(x, y);
}

TEST(DemoCommands, OrbitAndZoomKeysChangeThePicture)
{
    const std::string dir = worlds("cmd-orbit");
    const e2e::RunResult r = run_demo(dir, {"cube.plg", "table.fig"},
                                      "snap start.png\n"
                                      "key Left\nkey Left\nkey Up\nkey PgDn\n"
                                      "snap orbit.png\n"
                                      "key Ctrl+PgUp\nkey Ctrl+PgUp\nkey Shift+Left\nkey Ctrl+Right\n"
                                      "snap zoom.png\n"
                                      "key *\n"
                                      "snap reset.png\n" +
                                          quit);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_picture(dir, "orbit.png", "demo-cmd-orbit");
    expect_picture(dir, "zoom.png", "demo-cmd-zoom");
    const pc::Picture start = e2e::picture(dir + "/start.png");
    EXPECT_TRUE(start.pixels == e2e::picture(dir + "/reset.png").pixels) << "* goes back to the start-up view";
    EXPECT_FALSE(start.pixels == e2e::picture(dir + "/orbit.png").pixels);
}

TEST(DemoCommands, HelpStatusAndPalettePanels)
{
    const std::string dir = worlds("cmd-panels");
    const e2e::RunResult r = run_demo(dir, {"cube.plg"},
                                      "key ?\nsnap help.png\nkey Space\n"
                                      "key d\nsnap status.png\nkey Space\n"
                                      "key p\nsnap palette.png\nkey Space\n"
                                      "key i\nsnap info.png\nkey Space\n"
                                      "snap after.png\n" +
                                          quit);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_picture(dir, "help.png", "demo-cmd-help");
    expect_picture(dir, "status.png", "demo-cmd-status");
    expect_picture(dir, "palette.png", "demo-cmd-palette");
    EXPECT_EQ(message(e2e::picture(dir + "/info.png")), "1 object, 8 vertices, 6 polygons");
    EXPECT_EQ(count_color(e2e::picture(dir + "/after.png"), 14), 0) << "the next frame takes the panel away";
}

TEST(DemoCommands, SaveWritesTheWorldAsPlg)
{
    const std::string dir = worlds("cmd-save");
    const e2e::RunResult r = run_demo(dir, {"cube.plg"}, "key s\ntype world.plg\nkey Enter\n" + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::read_file(dir + "/world.plg"),
              "cube 8 6\n"
              "-100 -100 -100\n-100 -100 100\n-100 100 -100\n-100 100 100\n"
              "100 -100 -100\n100 -100 100\n100 100 -100\n100 100 100\n"
              "0x11FF 4 0 2 3 1\n0x11FF 4 4 5 7 6\n0x11FF 4 0 1 5 4\n"
              "0x11FF 4 2 6 7 3\n0x11FF 4 0 4 6 2\n0x11FF 4 1 3 7 5\n");
}

TEST(DemoCommands, LoadByNameAddsTheObjects)
{
    const std::string dir = worlds("cmd-load");
    const e2e::RunResult r = run_demo(dir, {"cube.plg"},
                                      "key l\ntype pyramid.plg\nkey Enter\n"
                                      "snap loaded.png\n"
                                      "key L\ntype nothing.plg\nkey Enter\n"
                                      "snap missing.png\nkey Space\n"
                                      "key i\nsnap info.png\nkey Space\n" +
                                          quit);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_picture(dir, "loaded.png", "demo-cmd-loaded");
    EXPECT_EQ(message(e2e::picture(dir + "/missing.png")), "Could not load file");
    EXPECT_EQ(message(e2e::picture(dir + "/info.png")), "2 objects, 13 vertices, 11 polygons");
}

TEST(DemoCommands, ScreenCaptureIsThePictureOnScreen)
{
    const std::string dir = worlds("cmd-capture");
    const e2e::RunResult r = run_demo(dir, {"cube.plg", "table.fig"},
                                      "key Right\nkey ^\ntype shot.pcx\nkey Enter\nsnap screen.pcx\n" + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string shot = e2e::read_file(dir + "/shot.pcx");
    ASSERT_GT(shot.size(), 128u + 769u);
    EXPECT_EQ(shot, e2e::read_file(dir + "/screen.pcx"));
}

// Clicks select the cube (outlined in colour 15); the editing menu moves,
// turns, paints, copies and deletes it.
TEST(DemoCommands, SelectAndEditAnObject)
{
    const std::string dir = worlds("cmd-edit");
    std::string script = still(160, 100) + click(160, 100) + "snap selected.png\n";
    // Move: the pointer goes right and up; the left button ends it.
    script += "key z\nkey m\n" + still(160, 100) + still(160, 100) + still(300, 60) + click(300, 60) +
              "snap moved.png\n";
    // Rotate: left and up.
    script += "key z\nkey r\n" + still(300, 60) + still(300, 60) + still(220, 20) + click(220, 20) +
              "snap turned.png\n";
    // Paint with the colour chosen from the palette: row 2, column 5.
    script += "key x\nkey c\n" + still(55, 20) + click(55, 20) + "key z\nkey p\n" + still(55, 20) +
              "snap painted.png\n";
    script += "key z\nkey c\ntype -500,0\nkey Enter\n" + still(55, 20) + "snap copied.png\n";
    script += "key z\nkey i\nsnap info.png\nkey Space\n" + still(55, 20);
    script += "key z\nkey d\nsnap ask.png\nkey y\n" + still(55, 20) + "snap deleted.png\n";
    script += "key z\nsnap none.png\n" + still(55, 20);
    const e2e::RunResult r = run_demo(dir, {"cube.plg"}, script + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_picture(dir, "selected.png", "demo-cmd-selected");
    EXPECT_GT(count_color(e2e::picture(dir + "/selected.png"), 15), 100) << "outlined in the highlight colour";
    expect_picture(dir, "moved.png", "demo-cmd-moved");
    expect_picture(dir, "turned.png", "demo-cmd-turned");
    expect_picture(dir, "painted.png", "demo-cmd-painted");
    expect_picture(dir, "copied.png", "demo-cmd-copied");
    EXPECT_EQ(message(e2e::picture(dir + "/info.png")), "1 obj, 8 vertices, 6 polygons");
    EXPECT_EQ(message(e2e::picture(dir + "/ask.png")), "Delete 1 object!  Are you sure?");
    expect_picture(dir, "deleted.png", "demo-cmd-deleted");
    EXPECT_EQ(message(e2e::picture(dir + "/none.png")), "No objects selected!");
}

TEST(DemoCommands, ClickOnNothingSaysSo)
{
    const std::string dir = worlds("cmd-miss");
    const e2e::RunResult r =
        run_demo(dir, {"cube.plg"}, still(20, 20) + "mouse 20 20 1\nmouse 20 20 0\nsnap miss.png\n" + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(message(e2e::picture(dir + "/miss.png")), "Not on any object");
}

TEST(DemoCommands, PaintToolsPaintOnePolygon)
{
    const std::string dir = worlds("cmd-paint");
    // Glass in the hue of palette entry 84 (row 5, column 4), then a click on
    // the cube's front face; a right click ends the tool.
    const std::string script = still(160, 100) + "key x\nkey s\nkey g\n" + still(160, 100) + "key x\nkey c\n" +
                               still(45, 40) + click(45, 40) + "key x\nkey p\n" + still(160, 100) +
                               "mouse 160 100 1\nmouse 160 100 0\n" + still(160, 100) +
                               "mouse 160 100 2\nmouse 160 100 0\n" + still(160, 100) + "snap painted.png\n";
    const e2e::RunResult r = run_demo(dir, {"cube.plg"}, script + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_picture(dir, "painted.png", "demo-cmd-paint-polys");
}

TEST(DemoCommands, ViewWindowDraggedWithTheMouse)
{
    const std::string dir = worlds("cmd-viewport");
    const std::string script = still(40, 30) + "key v\nmouse 40 30 1\nmouse 120 80 1\n"
                               "mouse 200 130 1\nmouse 200 130 0\n" +
                               still(200, 130) + "snap window.png\n";
    const e2e::RunResult r = run_demo(dir, {"cube.plg", "table.fig"}, script + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_picture(dir, "window.png", "demo-cmd-viewport");
}

TEST(DemoCommands, RepeatKeyGoesOnAHundredTimes)
{
    // Left and R turn the orbit by 101 steps of -10 degrees: -1010, which is
    // +70, as 5 steps of 14 degrees give.
    const std::string dir = worlds("cmd-repeat");
    const e2e::RunResult r = run_demo(dir, {"cube.plg", "table.fig"}, "key Left\nkey r\nsnap repeated.png\n" + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string other = worlds("cmd-repeat-steps");
    const e2e::RunResult r3 = run_demo(other, {"cube.plg", "table.fig"},
                                       "key 7\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nsnap steps.png\n" +
                                           quit);
    EXPECT_EQ(r3.status, 0) << r3.err;
    EXPECT_TRUE(e2e::picture(dir + "/repeated.png").pixels == e2e::picture(other + "/steps.png").pixels);
}

TEST(DemoCommands, ClippingOptionsAndTheUTurn)
{
    const std::string dir = worlds("cmd-clip");
    const e2e::RunResult r = run_demo(dir, {"cube.plg", "table.fig"},
                                      "snap start.png\n"
                                      "key u\nsnap turned.png\n"
                                      "key c\nkey h\ntype 7300\nkey Enter\nsnap near.png\n"
                                      "key c\nkey h\ntype 0\nkey Enter\nsnap back.png\n"
                                      "key c\nkey y\ntype 5000\nkey Enter\nsnap far.png\n"
                                      "key c\nkey Y\ntype 100000\nkey Enter\n"
                                      "key o\nkey b\nsnap plain.png\n"
                                      "key o\nkey r\nsnap nopool.png\n"
                                      "key o\nkey l\nsnap logo.png\n" +
                                          quit);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string empty_dir = worlds("cmd-clip-empty");
    const e2e::RunResult r2 = run_demo(empty_dir, {}, "snap empty.png\n" + quit);
    EXPECT_EQ(r2.status, 0) << r2.err;
    const pc::Picture start = e2e::picture(dir + "/start.png"), empty = e2e::picture(empty_dir + "/empty.png");
    EXPECT_FALSE(start.pixels == empty.pixels);
    EXPECT_TRUE(e2e::picture(dir + "/turned.png").pixels == start.pixels) << "U: the rebuild from the orbit turns it back";
    EXPECT_TRUE(e2e::picture(dir + "/near.png").pixels == empty.pixels) << "everything nearer than hither 7300";
    EXPECT_TRUE(e2e::picture(dir + "/back.png").pixels == start.pixels) << "hither 0 becomes 1";
    EXPECT_TRUE(e2e::picture(dir + "/far.png").pixels == empty.pixels) << "everything beyond yon 5000";
    // No backdrop: the clear colour where there are no objects, and in the
    // pool below them.
    const pc::Picture plain = e2e::picture(dir + "/plain.png");
    EXPECT_EQ(plain.at(5, 5), 3);
    EXPECT_EQ(plain.at(5, 195), 3);
    EXPECT_NE(plain.at(160, 180), 3) << "the pool shows the cube";
    const pc::Picture nopool = e2e::picture(dir + "/nopool.png");
    for (int y = 160; y < 200; ++y) EXPECT_EQ(nopool.at(160, y), 3) << y;
    const pc::Picture logo = e2e::picture(dir + "/logo.png");
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 320; ++x) changed += logo.at(x, y) != nopool.at(x, y);
    EXPECT_GT(changed, 1000) << "the logo strip over the top 30 rows";
    for (int y = 30; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(logo.at(x, y), nopool.at(x, y)) << x << "," << y;
}

// The figure commands on the robot arm: hack off its elbow, select, copy and
// delete the rest, then turn the elbow to glass and twirl it.
TEST(DemoCommands, FigureCommandsOnTheArm)
{
    const std::string dir = worlds("cmd-figure");
    std::string script = still(160, 100) + click(158, 45) + "key z\nkey h\n" + still(158, 45) +
                         "key z\nkey f\nkey i\nsnap elbow.png\nkey Space\n" + still(158, 45);
    script += "key z\nkey u\n" + still(158, 45) + click(140, 95) + "key z\nkey f\nkey f\n" + still(140, 95) +
              "snap base.png\n" + still(300, 190) + "key z\nkey f\nkey i\nsnap rest.png\nkey Space\n" +
              still(300, 190);
    script += "key z\nkey f\nkey c\ntype -400,0,0\nkey Enter\n" + still(300, 190) +
              "key z\nkey f\nkey d\nkey y\n" + still(300, 190) + "snap figure.png\n";
    script += click(158, 45) + "key z\nkey a\nkey g\n" + still(158, 45) + "key z\nkey t\n" + still(158, 45) +
              still(158, 45) + still(200, 45) + still(200, 45) + still(200, 45) + click(200, 45) +
              "snap twirled.png\n";
    const e2e::RunResult r = run_demo(dir, {"arm.fig"}, script + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    // Elbow and claw: 8 + 24 vertices, 6 + 18 polygons.
    EXPECT_EQ(message(e2e::picture(dir + "/elbow.png")), "2 segs, 32 verts, 24 polys");
    // The unnamed root, base and shoulder.
    EXPECT_EQ(message(e2e::picture(dir + "/rest.png")), "3 segs, 16 verts, 12 polys");
    EXPECT_GT(count_color(e2e::picture(dir + "/base.png"), 15), 100);
    expect_picture(dir, "figure.png", "demo-cmd-figure");
    expect_picture(dir, "twirled.png", "demo-cmd-twirled");
}

// The arm joined to the table, saved as one figure and read again.
TEST(DemoCommands, JoinedFigureIsSavedAndReadAgain)
{
    const std::string dir = worlds("cmd-join");
    std::string script = still(160, 100) + click(158, 45) + "key z\nkey j\n" + still(160, 100);
    // Clicks on the selected arm and on empty screen are not taken.
    script += click(158, 45) + click(20, 20) + click(110, 65) + still(110, 65) + "snap joined.png\n";
    script += "key z\nkey u\n" + still(110, 65) + click(103, 85) + "key z\nkey f\nkey i\nsnap info.png\nkey Space\n" +
              still(103, 85);
    script += "key z\nkey f\nkey s\ntype joined.fig\nkey Enter\ntype arm;on table\nkey Enter\n" + still(103, 85);
    const e2e::RunResult r = run_demo(dir, {"table.fig", "arm.fig"}, script + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_picture(dir, "joined.png", "demo-cmd-joined");
    // The table's root, the table and its four legs, the elbow and the claw:
    // 8 + 4 x 8 + 8 + 24 vertices, 6 + 4 x 6 + 6 + 18 polygons.
    EXPECT_EQ(message(e2e::picture(dir + "/info.png")), "8 segs, 72 verts, 54 polys");

    const std::string saved = e2e::read_file(dir + "/joined.fig");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(saved, m,
                                 std::regex("Comment = arm;\nComment = Saved from [^ ]*demo [A-Z][a-z]{2} [A-Z][a-z]{2} "
                                            "[ 0-9][0-9] [0-9:]{8} [0-9]{4};\n([^]*)")))
        << saved;
    const std::string tree = m[1].str();
    EXPECT_NE(tree.find("\t\t{\n\t\tname = elbow;\n"), std::string::npos) << "the elbow is a child of the table\n"
                                                                               << tree;
    EXPECT_NE(tree.find("\t\t\t{\n\t\t\tname = claw;\n"), std::string::npos) << "and takes its claw along\n" << tree;

    // Read again with F and saved again: the same tree.
    const std::string again = worlds("cmd-join-again");
    fs::copy_file(dir + "/joined.fig", again + "/joined.fig");
    const e2e::RunResult r2 = run_demo(
        again, {}, "key f\ntype joined.fig\nkey Enter\n" + still(160, 100) + click(103, 85) +
                       "key z\nkey f\nkey s\ntype resaved.fig\nkey Enter\ntype again\nkey Enter\n" + still(103, 85) +
                       quit);
    EXPECT_EQ(r2.status, 0) << r2.err;
    const std::string resaved = e2e::read_file(again + "/resaved.fig");
    ASSERT_TRUE(std::regex_match(resaved, m, std::regex("Comment = again;\nComment = Saved from [^\n]*;\n([^]*)")))
        << resaved;
    // Reading gives the children in the reverse of their order in the file:
    // the same blocks, in another order.
    const auto sorted_lines = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(sorted_lines(m[1].str()), sorted_lines(tree));
    EXPECT_NE(m[1].str(), tree);
}

}  // namespace
