// The keyboard commands: the key table, step sizes, side steps, zoom, reset,
// repeat, the prompts and panels, loading and saving files.
#include "commands_fixture.h"

namespace {

using namespace cmdtest;

// Angles are 16.16 fixed-point degrees, so 10 * deg is 655360.
constexpr int32_t deg = 65536;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class Keys : public Commands {};

// The viewer's key codes are what getkey gives for those keys as typed: the
// BIOS scan code x 256 for the key alone or with Ctrl, plus 1 with Shift.
TEST_F(Keys, NamedKeyCodesAreWhatGetkeyGivesForTheirKeys)
{
    // Shift+Right is typed with the right Shift key and the other shifted keys with the left one,
    // so both are shown to give the Shift code.
    const struct {
        int code;
        const char* name;
        uint8_t modifiers;
    } cases[] = {
        {key_left, "Left", 0},
        {key_right, "Right", 0},
        {key_up, "Up", 0},
        {key_down, "Down", 0},
        {key_pgup, "PgUp", 0},
        {key_pgdn, "PgDn", 0},
        {key_ctrl_left, "Left", pc::shift_ctrl},
        {key_ctrl_right, "Right", pc::shift_ctrl},
        {key_ctrl_pgup, "PgUp", pc::shift_ctrl},
        {key_ctrl_pgdn, "PgDn", pc::shift_ctrl},
        {key_shift_left, "Left", pc::shift_left},
        {key_shift_right, "Right", pc::shift_right},
        {key_shift_up, "Up", pc::shift_left},
        {key_shift_down, "Down", pc::shift_left},
        {key_shift_pgup, "PgUp", pc::shift_left},
        {key_shift_pgdn, "PgDn", pc::shift_left},
        {key_esc, "Esc", 0},
        {key_enter, "Enter", 0},
        {key_backspace, "Backspace", 0},
    };
    for (const auto& c : cases) {
        // The code and its modifiers go in together, as a keyboard would deliver them. A refused
        // push ends the test here, because getkey would have no key to return.
        ASSERT_TRUE(keyboard().push(pc::named_key_code(c.name, c.modifiers), c.modifiers));
        EXPECT_EQ(getkey(), c.code) << c.name << " with modifiers " << int{c.modifiers};
    }
}

TEST_F(Keys, MovementKeysChangeTheOrbitAndAskForARebuiltView)
{
    // step_size 5, move_unit 10: angle step 10 degrees, distance step 50,
    // side step 5.
    struct Case {
        // Holds the key, the orbit variable it should move and the signed change. The order
        // matters: each pair of turns cancels out, so the angles are back at 0 when the Shift keys
        // are tried and side steps run along the world axes.
        int key;
        int32_t* var;
        int32_t change;
    } cases[] = {
        {key_left, &vs.orbit.orbit_pan, -10 * deg},       {key_right, &vs.orbit.orbit_pan, 10 * deg},
        {key_up, &vs.orbit.orbit_tilt, 10 * deg},         {key_down, &vs.orbit.orbit_tilt, -10 * deg},
        {key_ctrl_left, &vs.orbit.orbit_roll, -10 * deg}, {key_ctrl_right, &vs.orbit.orbit_roll, 10 * deg},
        {key_pgup, &vs.orbit.orbit_distance, 50},         {key_pgdn, &vs.orbit.orbit_distance, -50},
        {key_shift_pgup, &vs.orbit.orbit_center[2], 5},   {key_shift_pgdn, &vs.orbit.orbit_center[2], -5},
        {key_shift_left, &vs.orbit.orbit_center[0], 5},   {key_shift_right, &vs.orbit.orbit_center[0], -5},
        {key_shift_up, &vs.orbit.orbit_center[1], -5},    {key_shift_down, &vs.orbit.orbit_center[1], 5},
    };
    for (const Case& c : cases) {
        const int32_t before = *c.var;
        vs.frame.redraw = vs.frame.review = 0;
        // Cleared first, so that the check below proves this key press stored its own code.
        vs.last_key = 0;
        press(c.key);
        // Comparing the difference lets the cases run on from one another without resetting the
        // orbit.
        EXPECT_EQ(*c.var - before, c.change) << std::hex << c.key;
        EXPECT_EQ(vs.frame.redraw, 1) << std::hex << c.key;
        EXPECT_EQ(vs.frame.review, 1) << std::hex << c.key;
        EXPECT_EQ(vs.last_key, c.key) << "a movement key stays for the repeat key";
    }
}

TEST_F(Keys, DigitsSetTheStepSizeAndZeroMeansTen)
{
    press('0');
    EXPECT_EQ(vs.orbit.step_size, 10);
    EXPECT_EQ(vs.last_key, '0') << "0 does not clear the repeat key";
    press(key_left);
    // A turn is two degrees per step, so a step size of 10 gives 20 degrees.
    EXPECT_EQ(vs.orbit.orbit_pan, -20 * deg);
    for (int d = 1; d <= 9; ++d) {
        vs.frame.redraw = 0;
        press('0' + d);
        EXPECT_EQ(vs.orbit.step_size, d);
        EXPECT_EQ(vs.last_key, 0) << "digits clear the repeat key";
        EXPECT_EQ(vs.frame.redraw, 0);
    }
}

TEST_F(Keys, SideStepsTruncateTheDivisionByTen)
{
    vs.orbit.move_unit = 10;
    vs.orbit.step_size = 3;
    // The side step is step_size x move_unit / 10, here 3 x 10 / 10 = 3.
    press(key_shift_right);  // Shift Right: -(30 / 10)
    EXPECT_EQ(vs.orbit.orbit_center[0], -3);
    vs.orbit.move_unit = 14;
    vs.orbit.step_size = 1;
    vs.orbit.orbit_center[0] = 0;
    press(key_shift_left);  // Shift Left: 14 / 10
    // 1 x 14 / 10 leaves 1; the remainder of 4 is dropped, not rounded or carried over to the next
    // step.
    EXPECT_EQ(vs.orbit.orbit_center[0], 1);
    EXPECT_EQ(vs.orbit.orbit_center[1], 0);
    EXPECT_EQ(vs.orbit.orbit_distance, 7000);
}

TEST_F(Keys, SideMoveFollowsTheViewAndPutsItsForwardPartIntoTheDistance)
{
    // Looking right (pan 90): the view's right is world -z; the centre's z
    // stays and the distance takes the move.
    vs.orbit.orbit_pan = 90 * deg;
    vs.orbit.move_unit = 100;
    vs.orbit.step_size = 5;  // side step 50
    press(key_shift_left);
    // The sideways part passes through the sine tables, so a stray unit of rounding is allowed.
    EXPECT_NEAR(vs.orbit.orbit_center[0], 0, 1);
    EXPECT_EQ(vs.orbit.orbit_center[1], 0);
    EXPECT_EQ(vs.orbit.orbit_center[2], 0);
    EXPECT_NEAR(vs.orbit.orbit_distance, 7050, 1);
    // Looking down (tilt -90): the view's up is world +z.
    vs.orbit.orbit_pan = 0;
    vs.orbit.orbit_tilt = -90 * deg;
    // The first half moved the distance to 7050; it is put back so that the second half measures
    // its own step.
    vs.orbit.orbit_distance = 7000;
    vs.orbit.orbit_center[0] = 0;
    press(key_shift_down);  // Shift Down: (0, +50, 0)
    EXPECT_NEAR(vs.orbit.orbit_center[1], 0, 1);
    EXPECT_EQ(vs.orbit.orbit_center[2], 0);
    // Fixes the size of the change but leaves its direction open.
    EXPECT_NEAR(std::abs(vs.orbit.orbit_distance - 7000), 50, 1);
}

TEST_F(Keys, ZoomInMonoScalesTheViewZoom)
{
    press(key_ctrl_pgup);
    EXPECT_EQ(vs.views.main_view.zoom, 648806);  // 589824 x 1.1 = 648806.4
    // Back to the starting zoom, so that the second result is a single division and not a return
    // from the first. Both results drop the fraction: 536203.6 becomes 536203.
    vs.views.main_view.zoom = 9 << 16;
    press(key_ctrl_pgdn);
    EXPECT_EQ(vs.views.main_view.zoom, 536203);  // 589824 / 1.1 = 536203.6
    // In mono the world scale is left alone; zooming in stereo does the reverse and keeps the view
    // zoom.
    EXPECT_EQ(vs.sw.default_stereo.world_scale, 10 << 16);
    EXPECT_EQ(vs.frame.redraw, 1);
    EXPECT_EQ(vs.frame.review, 1);
}

TEST_F(Keys, ZoomInStereoScalesTheWorldAndTheOrbitDistance)
{
    vs.sw.stereo_off = 0;
    press(key_ctrl_pgup);
    EXPECT_EQ(vs.sw.default_stereo.world_scale, 720896);  // 11.0
    // The scale went from 10.0 to 11.0, and the distance grows by the same tenth: 7000 x 1.1 =
    // 7700.
    EXPECT_EQ(vs.orbit.orbit_distance, 7700);
    EXPECT_EQ(vs.views.main_view.zoom, 9 << 16);
    // A raw 11 is 11/65536, the smallest scale the command leaves. 11 / 1.1 = 10 would fall below
    // it.
    vs.sw.default_stereo.world_scale = 11;
    press(key_ctrl_pgdn);
    EXPECT_EQ(vs.sw.default_stereo.world_scale, 11) << "the quotient 10 is replaced by 11";
    // The distance follows the scale itself: dividing 7700 by 1.1 would give 7000, but a scale
    // this tiny brings it to 0.
    EXPECT_EQ(vs.orbit.orbit_distance, 0);
}

TEST_F(Keys, ResetPointsTheCurrentViewAtTheDefaultView)
{
    // Moves the view and the orbit away from their defaults, so that the checks after the reset
    // can't pass on untouched values.
    vs.views.main_view.right = 159;
    vs.views.main_view.hither = 40;
    vs.views.main_view.zoom = 3 << 16;
    vs.orbit.orbit_center[0] = 12;
    vs.orbit.orbit_pan = 5 * deg;
    vs.orbit.orbit_tilt = 6 * deg;
    vs.orbit.orbit_roll = 7 * deg;
    vs.orbit.orbit_distance = 99;
    press('*');
    EXPECT_EQ(vs.views.current_view, &vs.views.default_view);
    EXPECT_EQ(vs.views.current_view->right, 319);
    EXPECT_EQ(vs.views.current_view->hither, 1);
    EXPECT_EQ(vs.views.current_view->zoom, 9 << 16);
    EXPECT_EQ(vs.orbit.orbit_center[0], 0);
    EXPECT_EQ(vs.orbit.orbit_pan, 0);
    EXPECT_EQ(vs.orbit.orbit_tilt, 0);
    EXPECT_EQ(vs.orbit.orbit_roll, 0);
    EXPECT_EQ(vs.orbit.orbit_distance, 7000);
    EXPECT_EQ(vs.last_key, 0);
    EXPECT_EQ(vs.frame.review, 1);
    // Later commands change the default view itself.
    press(key_ctrl_pgup);
    EXPECT_EQ(vs.views.default_view.zoom, 648806);
    // The reset switches the pointer and copies nothing into main_view, which still has the zoom
    // set above.
    EXPECT_EQ(vs.views.main_view.zoom, 3 << 16);
}

TEST_F(Keys, RepeatRunsTheLastKeyAHundredTimesWithAFrameEach)
{
    press(key_left);
    ASSERT_EQ(vs.orbit.orbit_pan, -10 * deg);
    // Draws the frame the first key press asked for, so that the page noted next is the starting
    // point of the repeats.
    refresh_display();
    const int page = vs.frame.display_page;
    press('r');
    // A hundred repeats of 10 degrees add -1000 to the first -10. The pan is not wrapped at 360
    // degrees.
    EXPECT_EQ(vs.orbit.orbit_pan, -1010 * deg);
    EXPECT_EQ(vs.last_key, key_left) << "R can be pressed again";
    // A hundred frames on a cycle of three pages end one page further on, as 100 = 33 x 3 + 1.
    EXPECT_EQ(vs.frame.display_page, (page + 100) % 3) << "one frame per repetition";
    EXPECT_EQ(vs.views.main_view.pan, -1010 * deg) << "the last frame shows the last step";
    press('R');
    EXPECT_EQ(vs.orbit.orbit_pan, -2010 * deg);
}

TEST_F(Keys, RepeatAfterAClearingCommandDoesNothing)
{
    press(key_left);
    // Answers are queued before the command is pressed, because the command reads them while
    // press() is still running.
    keys("n");
    press('q');  // the quit prompt clears the repeat key
    EXPECT_EQ(vs.last_key, 0);
    const int page = vs.frame.display_page;
    press('R');
    EXPECT_EQ(vs.orbit.orbit_pan, -10 * deg);
    // With no key to repeat, R draws no frames either, so the page stays where it was.
    EXPECT_EQ(vs.frame.display_page, page);
    EXPECT_EQ(vs.last_key, 0);
}

TEST_F(Keys, RepeatOfTheZeroKeyOnlyDrawsFrames)
{
    // Zero is the digit that stays in last_key, so R has something to run: it sets the step size
    // to 10 again each time and moves nothing.
    press('0');
    const int page = vs.frame.display_page;
    press('R');
    EXPECT_EQ(vs.orbit.step_size, 10);
    EXPECT_EQ(vs.orbit.orbit_pan, 0);
    EXPECT_EQ(vs.frame.display_page, (page + 100) % 3);
}

TEST_F(Keys, QuitAsksAndOnlyYesQuits)
{
    for (const char* answer : {"y", "Y"}) {
        vs.running = 1;
        keys(answer);
        press('Q');
        EXPECT_EQ(message(), "Really quit?");
        EXPECT_EQ(vs.running, 0) << answer;
    }
    // Enter and Esc count as no. The redraw wipes the question off the screen. This loop asks by
    // way of Esc (27), the other one by way of Q.
    for (const char* answer : {"n", "<Enter>", "<Esc>"}) {
        vs.running = 1;
        vs.frame.redraw = 0;
        keys(answer);
        press(27);
        EXPECT_EQ(vs.running, 1) << answer;
        EXPECT_EQ(vs.frame.redraw, 1) << answer;
    }
}

TEST_F(Keys, HelpShowsTheHelpTextAndWaits)
{
    int n = 0;
    while (helptext[n]) ++n;
    // The table ends with a null pointer, and its length fixes the panel: 19 lines x 8 = 152
    // pixels high, 37 characters x 8 = 296 wide, with the top at (200 - 152) / 2 = 24.
    ASSERT_EQ(n, 19);
    for (int key : {'?', 'h', 'H'}) {
        refresh_display();
        keys(" ");
        press(key);
        EXPECT_TRUE(keyboard().empty()) << "the panel waits for a key";
        EXPECT_EQ(vs.frame.redraw, 1);
        // Content 296 x 152 with its corner at (8, 24).
        EXPECT_EQ(text_at(draw_page(), 8, 24, 37), std::string("              HELP") + std::string(19, ' '));
        for (int i = 1; i < n; ++i) EXPECT_EQ(panel_line(i, n, 37), helptext[i]) << i;
    }
    EXPECT_STREQ(helptext[12], "F1-F10 selects a view, V resizes view");
}

TEST_F(Keys, KeysWithoutACommandDoNothingButStayForRepeat)
{
    for (const char* name : {"F1", "F10", "Ctrl+Up", "Ctrl+Down", "Home"}) {
        // Names starting with C are the Ctrl ones; skipping the 5 characters of "Ctrl+" leaves the
        // bare key name.
        const uint16_t code = name[0] == 'C' ? pc::named_key_code(name + 5, pc::shift_ctrl) : named(name);
        vs.frame.redraw = vs.frame.review = 0;
        press(code);
        EXPECT_EQ(vs.frame.redraw, 0) << name;
        EXPECT_EQ(vs.frame.review, 0) << name;
        EXPECT_EQ(vs.last_key, code) << name;
        // Or-ing the three angles gives 0 only if each of them is 0.
        EXPECT_EQ(vs.orbit.orbit_pan | vs.orbit.orbit_tilt | vs.orbit.orbit_roll, 0) << name;
    }
}

TEST_F(Keys, HitherAndYonAnswers)
{
    struct Case {
        const char* answer;
        // Hither drops the fraction and is then held at 1 or more: 0.4 becomes 0 and then 1. An
        // empty answer keeps the old value, but the limit still applies to it, so 0 becomes 1
        // while 30 stays.
        int32_t before, after;
    } hither[] = {{"0.4", 1, 1}, {"-20", 1, 1}, {"", 0, 1}, {"", 30, 30}, {"25.9", 1, 25}};
    for (const Case& c : hither) {
        vs.views.main_view.hither = c.before;
        vs.frame.review = 0;
        keys(std::string("h") + c.answer + "<Enter>");
        press('c');
        EXPECT_EQ(vs.views.main_view.hither, c.after) << c.answer;
        EXPECT_EQ(vs.frame.review, 1);
        EXPECT_EQ(vs.frame.redraw, 1);
    }
    EXPECT_EQ(prompt(19, 10), "Enter hither value:25.9");
    // Yon has no such lower limit: -3 is stored as typed, and an empty answer keeps 77.
    struct Case yon[] = {{"5000.7", 100000, 5000}, {"-3", 100000, -3}, {"", 77, 77}};
    for (const Case& c : yon) {
        vs.views.main_view.yon = c.before;
        keys(std::string("Y") + c.answer + "<Enter>");
        press('C');
        EXPECT_EQ(vs.views.main_view.yon, c.after) << c.answer;
    }
    // Another key: nothing but a redraw.
    vs.views.main_view.hither = 0;
    vs.frame.review = 0;
    keys("x");
    press('c');
    EXPECT_EQ(message(), "Change Hither or Yon?");
    EXPECT_EQ(vs.views.main_view.hither, 0);
    EXPECT_EQ(vs.frame.review, 0);
    EXPECT_EQ(vs.frame.redraw, 1);
}

TEST_F(Keys, AnswersLongerThanTenCharactersAreCut)
{
    keys("h12345678901<Enter>");
    press('c');
    // The eleventh digit is lost. The ten that remain still fit a 32-bit integer, whose limit is
    // 2147483647.
    EXPECT_EQ(vs.views.main_view.hither, 1234567890);
}

TEST_F(Keys, LoadReadsAnyNameAsPlgAndGivesEachObjectASegment)
{
    file("blocks", cube_plg("a", 100, 0, 0, 0, 0x1F0A) + cube_plg("b", 1000, 0, 0, 0, 0x1F0A));
    // Leftover scale and offset from an earlier load. The command must reset them, or the vertex
    // checked below would be scaled and shifted.
    set_loadplg_scale(3, 3, 3);
    set_loadplg_offset(100, 0, 0);
    keys("blocks<Enter>");
    press('l');
    ASSERT_EQ(world_count(), 2);
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        ASSERT_NE(owner(o), nullptr);
        EXPECT_EQ(seg_getrep(owner(o)), o);
        // Each loaded object hangs on a root segment of its own, not on one shared by the file.
        EXPECT_EQ(parent_segment(owner(o)), nullptr);
        extra_roots.push_back(owner(o));
    }
    EXPECT_EQ(first_in_objlist(vs.views.world_list)->verts[0].x, -1000) << "offset 0 and scale 1";
    // New objects go in at the front, so the first one is the cube "b". Its corner lies 1000 x
    // sqrt(3) = 1732 from its centre, and a fifth of that, 346, becomes the move unit.
    EXPECT_EQ(vs.orbit.move_unit, 1732 / 5) << "raised by the larger cube";
    EXPECT_EQ(vs.frame.redraw, 1);
    EXPECT_EQ(vs.last_key, 0);
}

TEST_F(Keys, LoadMessagesAndTheEmptyAnswer)
{
    // The space after Enter is the key that dismisses the message; an empty queue afterwards shows
    // that the command waited for it.
    keys("missing.plg<Enter> ");
    press('L');
    EXPECT_EQ(message(), "Could not load file");
    EXPECT_TRUE(keyboard().empty());
    keys("<Enter>");  // an empty answer ends the command
    press('l');
    EXPECT_EQ(world_count(), 0);
    EXPECT_EQ(prompt(14, 15), "File to load?");
}

TEST_F(Keys, SaveWritesEveryObjectFirstToLast)
{
    add_objects("one 3 1\n0 0 0\n10 0 0\n0 10 0\n0x1F0A 3 0 1 2\n");
    // The object is selected so that its highlighted look differs from its own colour 0x3123,
    // which is what the file must hold.
    select(add_objects("two 3 1\n0 0 5\n10 0 5\n0 10 5\n0x3123 3 2 1 0\n"));
    keys("world.plg<Enter>");
    press('s');
    // "two" went in at the front of the list; highlighting is not saved.
    EXPECT_EQ(read("world.plg"),
              "two 3 1\n0 0 5\n10 0 5\n0 10 5\n0x3123 3 2 1 0\n"
              "one 3 1\n0 0 0\n10 0 0\n0 10 0\n0x1F0A 3 0 1 2\n");
    EXPECT_EQ(files(), std::vector<std::string>{"world.plg"}) << "no file is left beside it";
    EXPECT_EQ(vs.frame.redraw, 1);
}

TEST_F(Keys, SaveToAFileThatCannotBeCreated)
{
    add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A));
    // The directory does not exist, so the file can't be created.
    keys("nodir/x.plg<Enter> ");
    press('S');
    EXPECT_EQ(message(), "Could not open file");
}

TEST_F(Keys, SaveOverAReadOnlyFileIsRefused)
{
    add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A));
    file("locked.plg", "old\n");
    fs::permissions(dir / "locked.plg", fs::perms::owner_read);
    // "r+" neither creates nor empties the file, so the probe leaves its text intact for the last
    // check.
    if (std::FILE* probe = std::fopen("locked.plg", "r+")) {  // privileged users write anyway
        std::fclose(probe);
        GTEST_SKIP() << "read-only files are writable here";
    }
    keys("locked.plg<Enter> ");
    press('S');
    EXPECT_EQ(message(), "Could not open file");
    EXPECT_EQ(read("locked.plg"), "old\n");
}

TEST_F(Keys, SaveThatCannotBeWrittenLeavesTheOldFile)
{
    SKIP_UNLESS_FILE_SIZE_LIMITS();
    // Forty objects make a file well over the 1000 bytes allowed below, so the write fails partway
    // through.
    for (int i = 0; i < 40; ++i) add_objects(cube_plg("block", 100, 300 * i, 0, 0, 0x1F0A));
    file("world.plg", "the old world\n");
    {
        // The limit lasts only for this block, so that it covers the save and not the checks after
        // it.
        FileSizeLimit limit(1000);
        keys("world.plg<Enter> ");
        press('s');
    }
    EXPECT_EQ(message(), "Could not write file");
    EXPECT_TRUE(keyboard().empty()) << "the message waits for a key";
    EXPECT_EQ(read("world.plg"), "the old world\n");
    // Neither a partial file nor a temporary one may stay behind after the failure.
    EXPECT_EQ(files(), std::vector<std::string>{"world.plg"});
}

TEST_F(Keys, FigureLoadStartsAtTheFirstBrace)
{
    // The text before the first brace is skipped. The nested block becomes a child segment, 50
    // units up from its parent.
    file("arm.fig", "Comment = two parts;\n{ name = upper; plgfile = part.plg; { name = lower; pos = 0,50,0; "
                    "plgfile = part.plg; } }\n");
    file("part.plg", cube_plg("part", 10, 0, 0, 0, 0x1F0A));
    keys("arm.fig<Enter>");
    press('f');
    ASSERT_EQ(world_count(), 2);
    // The first object in the list belongs to the inner segment, so the root is found by climbing
    // from there.
    SEGMENT* root = find_root_segment(owner(first_in_objlist(vs.views.world_list)));
    EXPECT_STREQ(seg_getname(root), "upper") << "the file's outer block is the root";
    ASSERT_NE(child_segment(root), nullptr);
    EXPECT_STREQ(seg_getname(child_segment(root)), "lower");
    // The cube's corner at y -10 moves up by the segment's 50 to give 40.
    EXPECT_EQ(first_in_objlist(vs.views.world_list)->verts[0].y, 40) << "placed by the update";
    EXPECT_EQ(vs.frame.redraw, 1);
}

TEST_F(Keys, FigureLoadMessages)
{
    keys("none.fig<Enter> ");
    press('F');
    EXPECT_EQ(message(), "Could not load figure file");
    // This file opens but holds no brace, so the search for a figure runs to its end and gives a
    // different message from a missing file.
    file("flat.fig", "name = nothing;\n");
    keys("flat.fig<Enter> ");
    press('F');
    EXPECT_EQ(message(), "Early EOF!");
    EXPECT_TRUE(keyboard().empty());
    EXPECT_EQ(world_count(), 0);
}

TEST_F(Keys, StatusPanelWaitsForAKey)
{
    keys(" ");
    press('d');
    EXPECT_TRUE(keyboard().empty());
    EXPECT_EQ(panel_line(0, 6, 31), "            STATUS");
    // The zoom is stored as 9 << 16 and shown as a plain 9.
    EXPECT_EQ(panel_line(4, 6, 31), "           Zoom = 9");
    EXPECT_EQ(vs.frame.redraw, 1);
    EXPECT_EQ(vs.last_key, 0);
}

TEST_F(Keys, InfoAndPaletteWaitForAKey)
{
    keys(" ");
    press('i');
    // The nouns are fixed text and do not follow the counts.
    EXPECT_EQ(message(), "0 object, 0 vertices, 0 polygon");
    keys(" ");
    press('p');
    EXPECT_TRUE(keyboard().empty());
    EXPECT_EQ(pixel(draw_page(), 159, 127), 255);
    EXPECT_EQ(vs.frame.redraw, 1);
}

TEST_F(Keys, OptionsToggleTheExtras)
{
    keys("r");
    press('o');
    EXPECT_EQ(panel_line(1, 3, 10), "Reflection");
    EXPECT_EQ(vs.frame.reflection_pool, 0);
    // Without the pool the view reaches the bottom row; switching it back on ends the view at row
    // 160 again, as the pool takes the rows below.
    EXPECT_EQ(vs.views.main_view.bottom, 199);
    keys("R");
    press('O');
    EXPECT_EQ(vs.frame.reflection_pool, 1);
    EXPECT_EQ(vs.views.main_view.bottom, 160);
    vs.frame.review = 0;
    // One letter for each of the two presses that follow; either case is accepted.
    keys("bL");
    press('o');
    press('o');
    EXPECT_EQ(vs.frame.fancy_background, 0);
    EXPECT_EQ(vs.frame.show_logo, 1);
    // A letter that is no option changes none of the three switches.
    keys("q");
    press('o');
    EXPECT_EQ(vs.frame.fancy_background, 0);
    EXPECT_EQ(vs.frame.show_logo, 1);
    EXPECT_EQ(vs.frame.reflection_pool, 1);
    EXPECT_EQ(vs.frame.review, 0) << "no view rebuild is asked for";
    EXPECT_EQ(vs.frame.redraw, 1);
}

TEST_F(Keys, UTurnsTheViewUntilTheNextRebuild)
{
    vs.frame.redraw = vs.frame.review = 0;
    press('u');
    // The turn goes into the view and not into the orbit. It also asks for a rebuild, so the next
    // frame computes the view from the orbit again and the pan returns to 0.
    EXPECT_EQ(vs.views.main_view.pan, 180 * deg);
    EXPECT_EQ(vs.last_key, 0);
    EXPECT_EQ(vs.frame.redraw, 1);
    EXPECT_EQ(vs.frame.review, 1);
    refresh_display();
    EXPECT_EQ(vs.views.main_view.pan, 0);
}

TEST_F(Keys, WithoutAMouseTheViewWindowStaysAndThePaintToolsSaySo)
{
    press('v');
    EXPECT_EQ(vs.views.main_view.left, 0);
    EXPECT_EQ(vs.views.main_view.right, 319);
    EXPECT_EQ(vs.frame.review, 1);
    // X: "No mouse", a key, and the keys typed ahead are dropped.
    keys(" abc");
    // The space dismisses the message. The letters behind it must be thrown away, or they would
    // run as commands of their own.
    press('x');
    EXPECT_EQ(message(), "No mouse");
    EXPECT_TRUE(keyboard().empty());
    EXPECT_EQ(vs.last_key, 0);
}

TEST_F(Keys, EditingWithNothingSelectedDropsTheKeysTypedAhead)
{
    add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A));
    // Both keys must be gone afterwards; a q left in the queue would be read as the quit command.
    keys("mq");
    press('z');
    EXPECT_EQ(message(), "No objects selected!");
    EXPECT_TRUE(keyboard().empty());
    EXPECT_EQ(vs.frame.redraw, 1);
}

}  // namespace
