// The viewer's command line: program name, switches and file arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/devices/sgsppt.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "portable.h"
#include "tests/scratch_dir.h"
#include "viewer_start.h"

namespace {

using namespace viewer;

namespace fs = std::filesystem;

// A PLG object: an axis-aligned box centred at the origin with half size r
// along x (radius r when flat in y and z).
std::string flat_object(const char* name, int r)
{
    // The text describes one triangle with vertices (-r, 0, 0), (r, 0, 0) and (0, 1, 0). Vertex 1
    // is the one at +r, which later tests read back to see the scale and offset a loader applied.
    const std::string a = std::to_string(-r), b = std::to_string(r);
    return std::string(name) + " 3 1\n" + a + " 0 0\n" + b + " 0 0\n0 1 0\n0x1F0A 3 0 1 2\n";
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratch_dir("viewer-test");
        // The old folder has to be noted before the change, as TearDown returns to it.
        old_dir = fs::current_path();
        fs::current_path(dir);  // file arguments are relative names

        setup_render();
        start_viewer_state(new_objlist());
        // This start value is neither 0 nor 2, the two values FlagSwitches expects, so a switch
        // that does nothing cannot pass there.
        default_depth_sort = 0x300;
        rs232_port_adr = 0x3FC;
        set_readseg_seglist(nullptr, 0);
    }
    void TearDown() override
    {
        // The world goes: objects, then the trees that carried them.
        std::vector<SEGMENT*> roots;
        // Taking the first object until the list is empty avoids stepping on from an object that
        // was just deleted.
        while (OBJECT* o = first_in_objlist(vs.views.world_list)) {
            remove_from_objlist(vs.views.world_list, o);
            if (SEGMENT* s = static_cast<SEGMENT*>(get_object_owner(o))) {
                // The root must be found while the object still exists to name its owner. Objects
                // of one figure share a tree, so a root is noted once; otherwise the same tree
                // would be deleted twice.
                SEGMENT* root = find_root_segment(s);
                if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
            }
            delete_obj(o);
        }
        // The trees are freed after the loop because objects still waiting in it refer to segments
        // inside them.
        for (SEGMENT* r : roots) delete_segment(r, nullptr);
        del_objlist(vs.views.world_list);
        vs.views.world_list = nullptr;
        // The working folder is left before it is removed, since some systems refuse to delete the
        // current one.
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // args reads it.
    void file(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // Runs the words after the program name; returns the error stream.
    std::string args(std::vector<std::string> words)
    {
        // State is not reset between calls, so a second call in the same test builds on what the
        // first one set.
        words.insert(words.begin(), "demo");
        // The pointers are collected after the insert, which may move the strings. The closing
        // null follows the usual argv form and is not in the count passed on.
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        viewer_args(static_cast<int>(words.size()), argv.data());
        return ::testing::internal::GetCapturedStderr();
    }
    int objects()
    {
        int n = 0;
        for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) ++n;
        return n;
    }
    fs::path dir, old_dir;
};

TEST_F(CommandLine, ProgramNameLosesItsExtension)
{
    // Just a dot in the last part of the path starts an extension: the one in "build.d/demo"
    // belongs to a folder and the one in "./demo" to the path, so both words stay whole.
    const struct {
        const char *word, *name;
    } cases[] = {
        {"DEMO.EXE", "DEMO"},
        {"./demo", "./demo"},
        {"/opt/vr/demo.bin", "/opt/vr/demo"},
        {"build.d/demo", "build.d/demo"},
        {"demo", "demo"},
    };
    for (const auto& c : cases) {
        // set_progname is given a writable copy, not the literal.
        std::string word = c.word;
        set_progname(word.data());
        EXPECT_STREQ(vs.sw.progname, c.name) << c.word;
    }
}

TEST_F(CommandLine, WorldScaleSetsTheOrbitDistance)
{
    EXPECT_EQ(vs.orbit.orbit_distance, 7000);
    EXPECT_EQ(args({"-s", "2.5"}), "");
    // The scale is kept in 16.16 fixed point: 2.5 * 65536 = 163840. The orbit distance must follow
    // within the same call, without a separate step by the caller.
    EXPECT_EQ(vs.sw.default_stereo.world_scale, 163840);
    EXPECT_EQ(vs.orbit.orbit_distance, 1750);
}

TEST_F(CommandLine, OnlyTheSecondCharacterCountsAnyCase)
{
    for (const char* word : {"-m", "/Mirror", "-M", "/mx"}) {
        // The switch changes both the main view and the stereo values, so they are put back from a
        // fresh state before each word. Without this, the first word's results would let the
        // others pass. The view factors are derived from the view and have to be computed again.
        const ViewerState start;
        vs.views.main_view = start.views.main_view;
        vs.sw.default_stereo = start.sw.default_stereo;
        compute_view_factors(vs.views.current_view);
        EXPECT_EQ(args({word}), "") << word;
        EXPECT_EQ(vs.views.current_view->right, 159) << word;
        // Half of 159 in whole numbers.
        EXPECT_EQ(vs.views.current_view->half_width, 79) << word;
        EXPECT_EQ(vs.sw.default_stereo.screen_distance, 200) << word;
        EXPECT_EQ(vs.sw.default_stereo.screen_width, 120) << word;
        EXPECT_EQ(vs.sw.default_stereo.screen_pixels, 160) << word;
        EXPECT_EQ(vs.sw.default_stereo.convergence, 700) << word;
    }
    EXPECT_EQ(vs.views.default_view.right, 319);  // the built-in view stays
}

TEST_F(CommandLine, FlagSwitches)
{
    EXPECT_EQ(args({"-g", "/i", "-R", "-2", "-a"}), "");
    EXPECT_EQ(vs.glove.use_parallel_glove, 1);
    EXPECT_EQ(vs.glove.use_serbox, 1);
    EXPECT_EQ(vs.sw.swap_eyes, 1);
    EXPECT_EQ(rs232_port_adr, 0x2FC);
    EXPECT_EQ(default_depth_sort, 2);
    // The second call starts from the values just checked, so the port must really go back from
    // 0x2FC to 0x3FC and the depth sort from 2 to 0.
    args({"-1", "-P", "-o"});
    EXPECT_EQ(rs232_port_adr, 0x3FC);
    EXPECT_EQ(default_depth_sort, 0);
    EXPECT_EQ(vs.sw.stereo_off, 1);
    EXPECT_EQ(vs.sw.mirror, 1);
}

TEST_F(CommandLine, StereoSwitchChoosesGlassesOrTheMirrorViewer)
{
    const struct {
        std::vector<std::string> words;
        int stereo_off, mirror;
    } cases[] = {
        {{"-3"}, 0, 0},             // shutter glasses
        {{"/3", "-m"}, 0, 1},       // the mirror viewer
        {{"-M", "-3"}, 0, 1},       // in either order
        {{"-3", "-o"}, 1, 1},       // stereo off again
        {{"-o", "-3"}, 0, 0},
        {{"-3x"}, 0, 0},            // only the second character counts
        {{"-m"}, 1, 1},             // the mirror switch alone stays mono
    };
    for (const auto& c : cases) {
        // Both flags start at 1 for each case. A lone "-3" therefore has to clear the mirror flag,
        // yet must keep it when "-M" came earlier on the same line. Between "-3" and "-o" the
        // later word wins.
        vs.sw.stereo_off = vs.sw.mirror = 1;
        EXPECT_EQ(args(c.words), "") << c.words[0];
        EXPECT_EQ(vs.sw.stereo_off, c.stereo_off) << c.words[0] << " " << c.words.size();
        EXPECT_EQ(vs.sw.mirror, c.mirror) << c.words[0] << " " << c.words.size();
    }
}

TEST_F(CommandLine, ValueSwitchesTakeTheNextWord)
{
    // Had 500 or 62 been tried as a file, a report of a failed open would be in the error stream,
    // so the empty string shows they were consumed as values.
    EXPECT_EQ(args({"-c", "500", "-E", "62"}), "");  // the values are not file names
    EXPECT_EQ(vs.sw.default_stereo.screen_distance, 500);
    EXPECT_EQ(vs.sw.default_stereo.eye_spacing, 62);
    EXPECT_EQ(vs.orbit.orbit_distance, 7000);
}

TEST_F(CommandLine, UnknownAndDanglingSwitchesAreIgnored)
{
    SKIP_UNLESS_STDERR_CAN_BE_CAPTURED();
    const STEREO before = vs.sw.default_stereo;
    // "-" has no second character to look up, and "-c" is the last word, so no value follows it.
    // Each is reported in order and the remaining words are still handled.
    EXPECT_EQ(args({"-x", "-", "-c"}), "Switch '-x' ignored: no such switch\nSwitch '-' ignored: no such switch\n"
                                       "Switch '-c' ignored: it needs a value\n");
    EXPECT_EQ(vs.sw.default_stereo.screen_distance, before.screen_distance);
    EXPECT_EQ(args({"-s"}), "Switch '-s' ignored: it needs a value\n");
    EXPECT_EQ(vs.sw.default_stereo.world_scale, before.world_scale);
    EXPECT_EQ(objects(), 0);
}

// A '/' word is a file only when it holds a further '/' and names a file
// that can be read; anything else stays a switch.
TEST_F(CommandLine, AbsolutePathsAreFilesOtherSlashWordsSwitches)
{
    SKIP_UNLESS_STDERR_CAN_BE_CAPTURED();
    file("one.plg", flat_object("small", 40));
    fs::create_directories(dir / "sub");
    const std::string path = (dir / "one.plg").string();
    EXPECT_EQ(args({path}), "Reading '" + path + "' as a file, not as a switch\n");
    EXPECT_EQ(objects(), 1);

    // The temporary folder's path starts with a letter that is no switch.
    ASSERT_EQ(std::string("GCIPAORMSE12").find(static_cast<char>(std::toupper(dir.string()[1]))), std::string::npos);
    // The glove flag tells whether a word acted as the switch g. "/gone/away.plg" has a second
    // slash but no readable file, so it falls back to its second character; "/xgone/away.plg" does
    // the same and finds no switch x.
    const struct { std::string word, err; int glove; } switches[] = {
        {"/g", "", 1},                      // a switch as before
        {"/gone/away.plg", "", 1},          // no such file: the switch g
        {"/xgone/away.plg", "Switch '/xgone/away.plg' ignored: no such switch\n", 0},
        {(dir / "sub").string(), "Switch '" + (dir / "sub").string() + "' ignored: no such switch\n", 0},  // a folder
    };
    for (const auto& c : switches) {
        vs.glove.use_parallel_glove = 0;
        EXPECT_EQ(args({c.word}), c.err) << c.word;
        EXPECT_EQ(vs.glove.use_parallel_glove, c.glove) << c.word;
    }
    // Still the one object from the first call: none of the four words was loaded as a file.
    EXPECT_EQ(objects(), 1);
}

TEST_F(CommandLine, PlgFilesGiveEachObjectASegment)
{
    file("two.plg", flat_object("small", 40) + flat_object("large", 600));
    EXPECT_EQ(args({"two.plg"}), "");
    ASSERT_EQ(objects(), 2);
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        SEGMENT* s = static_cast<SEGMENT*>(get_object_owner(o));
        ASSERT_NE(s, nullptr);
        // The link must hold in both directions: the object names its segment as owner, and the
        // segment has the object as its representation. With no parent, each segment is a root of
        // its own.
        EXPECT_EQ(seg_getrep(s), o);
        EXPECT_EQ(parent_segment(s), nullptr);
        EXPECT_EQ(s->flags & SEG_NEEDS_UPDATE, 0);  // updated
    }
    // The larger object sets the unit: 600 / 5 = 120.
    EXPECT_EQ(vs.orbit.move_unit, 120);
}

TEST_F(CommandLine, SmallObjectsKeepTheMoveUnit)
{
    // In whole numbers 54 / 5 is 10, which does not exceed the starting unit, while 55 would give
    // 11.
    file("small.plg", flat_object("a", 40) + flat_object("b", 54));
    args({"small.plg"});
    EXPECT_EQ(objects(), 2);
    EXPECT_EQ(vs.orbit.move_unit, 10);
}

TEST_F(CommandLine, LoaderSettingsAreResetForPlgFiles)
{
    // These settings stand for ones left over from an earlier load. If they still applied, vertex
    // 1 would be at 40 * 3 + 100 = 220 instead of 40.
    set_loadplg_scale(3, 3, 3);
    set_loadplg_offset(100, 0, 0);
    file("one.plg", flat_object("a", 40));
    args({"one.plg"});
    ASSERT_EQ(objects(), 1);
    EXPECT_EQ(first_in_objlist(vs.views.world_list)->verts[1].x, 40);
}

TEST_F(CommandLine, UpperCasePlgNameIsReadAsAFigure)
{
    // The extension is compared with case, so ".PLG" does not select the object loader. The figure
    // reader then finds nothing to act on and ends without an error or an object.
    file("CUBE.PLG", flat_object("cube", 40));
    EXPECT_EQ(args({"CUBE.PLG"}), "");  // no load error: the text has no statements
    EXPECT_EQ(objects(), 0);
}

TEST_F(CommandLine, FigureFilesLoadTheirObjectsInPlace)
{
    file("box.plg", flat_object("box", 40));
    // The hand is nested in the arm, so the positions add up: its vertex 1 is at x = 1000 + 0 + 40
    // = 1040 and y = 0 + 500 + 0 = 500.
    file("arm.fig", "{ name = arm; pos = 1000,0,0; plgfile = box.plg; { name = hand; pos = 0,500,0; plgfile = box.plg; } }");
    EXPECT_EQ(args({"arm.fig"}), "");
    ASSERT_EQ(objects(), 2);
    OBJECT* hand = first_in_objlist(vs.views.world_list);  // loaded last, at the front
    EXPECT_EQ(hand->verts[1].x, 1040);
    EXPECT_EQ(hand->verts[1].y, 500);
    EXPECT_EQ(vs.orbit.move_unit, 10);  // figures do not raise it
}

TEST_F(CommandLine, MissingFilesAreReported)
{
    SKIP_UNLESS_STDERR_CAN_BE_CAPTURED();
    // The first failure does not stop the run: the second file is still tried, and the reports
    // come in the order of the words.
    EXPECT_EQ(args({"missing.plg", "missing.fig"}), "Could not open 'missing.plg': No such file or directory\n"
                                                "Could not open 'missing.fig': No such file or directory\n");
}

}  // namespace
