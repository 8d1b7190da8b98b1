// Object editing: selecting by clicking, the editing and figure menus, the
// paint word, the tree helpers and the copy and delete callbacks.
#include <regex>

#include "commands_fixture.h"

namespace {

using namespace cmdtest;

// Each test puts objects or figures into the world, queues keystrokes with keys() and lets the
// program run with advanced() or new_features(), which read them as the user's typing. It then
// checks the world list, the segment tree, polygon colours, written files and the message on the
// display page. Selection is the shared state behind most commands: a selected object carries
// OBJ_HIGHLIGHTED, and its polygon colours have bit 0x8000 set. Segments the program creates as
// new roots must be handed to extra_roots, and roots it deletes must be taken out with
// forget_root().
class Edit : public Commands {
protected:
    // A figure of three cubes: arm at (0, 0, 0), its children elbow at
    // (0, 300, 0) and wrist at (300, 0, 0).
    SEGMENT* add_arm()
    {
        // The cube file lands in the test's folder, so any later check of files() has to list
        // c.plg as well.
        file("c.plg", cube_plg("c", 50, 0, 0, 0, 0x1F0A));
        return add_figure("{ name = arm; plgfile = c.plg; { name = elbow; pos = 0,300,0; plgfile = c.plg; } "
                          "{ name = wrist; pos = 300,0,0; plgfile = c.plg; } }");
    }
    // The search result goes straight to seg_getrep, so the name should be one that is in the
    // tree.
    static OBJECT* object_of(SEGMENT* root, const char* name) { return seg_getrep(find_segment_by_name(root, name)); }
    // Returns the colour words in polygon order, highlight bit included, so one comparison covers
    // both the colour and the selection.
    static std::vector<unsigned> colors(const OBJECT* o)
    {
        std::vector<unsigned> c;
        for (int i = 0; i < o->npolys; ++i) c.push_back(o->polys[i].color);
        return c;
    }
    static void mouse_at(int x, int y, int buttons)
    {
        pc::Mouse& m = pc::Machine::get().mouse();
        m.set_present(true);
        m.set_state(x, y, buttons);
    }
    // A tree the program deleted itself is not the fixture's to delete.
    void forget_root(SEGMENT* s)
    {
        // Erasing a segment that is not in the list does nothing, so this can be called for any
        // segment the program has freed.
        extra_roots.erase(std::remove(extra_roots.begin(), extra_roots.end(), s), extra_roots.end());
    }
};

TEST(PaintWord, FromSurfaceAndColour)
{
    // With a surface, the paint is the surface, the low byte of the colour shifted up four bits,
    // and 0xA: 37 is 0x25, giving 0x1000 + 0x250 + 0xA = 0x125A. Colour 300 is 0x12C, of which
    // only 0x2C survives, giving 0x22CA. With surface 0 the colour is passed through whole, even
    // above 255.
    struct Case {
        int16_t surface, color, paint;
    } cases[] = {{0x1000, 37, 0x125A}, {0, 37, 37}, {0x3000, 255, 0x3FFA}, {0x2000, 300, 0x22CA}, {0, 300, 300}};
    for (const Case& c : cases) {
        vs.tools.paint_surface = c.surface;
        vs.tools.paint_color = c.color;
        set_paint();
        EXPECT_EQ(vs.tools.paint, c.paint) << std::hex << c.surface << " " << c.color;
    }
}

TEST_F(Edit, NothingSelectedShowsAMessageAndResetsThePointer)
{
    add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A));
    // The record is cleared and then given nonzero values, so that a field which is zero or one
    // afterwards was really reset by the command.
    vs.tools.pointer = {};
    vs.tools.pointer.x = 5;
    vs.tools.pointer.y = 6;
    vs.tools.pointer.z = 7;
    vs.tools.pointer.spare[0] = vs.tools.pointer.spare[2] = 9;
    vs.tools.pointer.buttons = 1;
    vs.tools.pointer.state = 2;
    vs.tools.pointer.type = 3;
    vs.tools.pointer.xmult = vs.tools.pointer.zmult = vs.tools.pointer.ymult = 4;
    vs.tools.pointer.values[3] = 11;
    keys("m");
    EXPECT_EQ(advanced(), 0);
    EXPECT_EQ(message(), "No objects selected!");
    EXPECT_EQ(keyboard().count(), 1) << "no menu key is read";
    keyboard().clear();
    // The fields are joined with OR, so the result is zero only if each one of them is zero.
    EXPECT_EQ(vs.tools.pointer.x | vs.tools.pointer.y | vs.tools.pointer.z, 0);
    EXPECT_EQ(vs.tools.pointer.spare[0] | vs.tools.pointer.spare[1] | vs.tools.pointer.spare[2], 0);
    EXPECT_EQ(vs.tools.pointer.buttons | vs.tools.pointer.state | vs.tools.pointer.type, 0);
    EXPECT_EQ(vs.tools.pointer.xmult, 1);
    EXPECT_EQ(vs.tools.pointer.zmult, 1);
    EXPECT_EQ(vs.tools.pointer.ymult, 1);
    EXPECT_EQ(vs.tools.pointer.values[3], 11) << "the rest of the record stays";
}

TEST_F(Edit, MenuShowsTheCommandsAndOtherKeysReturn)
{
    select(add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A)));
    // The key w belongs to no command, so the menu is drawn and left again without changing the
    // object.
    keys("w");
    advanced();
    for (int i = 0; i < 13; ++i) EXPECT_EQ(panel_line(i, 13, 9), edit_menu[i]) << i;
    EXPECT_EQ(panel_line(12, 13, 9), "Figure...");
}

TEST_F(Edit, AlterKeepsTheMarkAndTheColourBits)
{
    OBJECT* a = add_objects("a 3 1\n0 0 0\n100 0 0\n0 100 0\n0x1123 3 0 1 2\n");
    OBJECT* b = add_objects("b 3 1\n0 0 0\n100 0 0\n0 100 0\n0x1123 3 0 1 2\n");
    select(a);
    // Selecting has already set the highlight bit: 0x1123 becomes 0x9123.
    ASSERT_EQ(colors(a), std::vector<unsigned>{0x9123});
    keys("ag");
    advanced();
    // Glass replaces the surface bits 0x3000 and leaves the rest: 0x9123 keeps 0x8000 and 0x123
    // and becomes 0xB123.
    EXPECT_EQ(colors(a), std::vector<unsigned>{0xB123});
    EXPECT_EQ(colors(b), std::vector<unsigned>{0x1123}) << "not selected";
    // The cases run in order on the same polygon, so their order matters: x is no surface key and
    // must leave the 0xA123 that metal set just before it. Capital letters work like small ones.
    const struct {
        const char* keys;
        unsigned color;
    } cases[] = {{"AN", 0x8123}, {"aC", 0x9123}, {"am", 0xA123}, {"ax", 0xA123}};
    for (const auto& c : cases) {
        keys(c.keys);
        advanced();
        EXPECT_EQ(colors(a), std::vector<unsigned>{c.color}) << c.keys;
    }
}

TEST_F(Edit, PaintGivesTheSelectedPolygonsThePaintWordHighlighted)
{
    OBJECT* a = add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A));
    OBJECT* b = add_objects(cube_plg("b", 100, 500, 0, 0, 0x1F0A));
    select(a);
    vs.tools.paint = 0x125A;
    keys("p");
    advanced();
    // The paint word replaces the whole colour, but the object is still selected, so 0x125A shows
    // up as 0x925A.
    EXPECT_EQ(colors(a), std::vector<unsigned>(6, 0x925A));
    EXPECT_EQ(colors(b), std::vector<unsigned>(6, 0x1F0A));
}

TEST_F(Edit, InfoCountsTheSelectedObjects)
{
    OBJECT* cube = add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A));
    OBJECT* tri = add_objects("t 3 1\n0 0 0\n100 0 0\n0 100 0\n0x1123 3 0 1 2\n");
    select(cube);
    // The space after the command answers the wait that keeps the message on the screen.
    keys("i ");
    advanced();
    EXPECT_EQ(message(), "1 obj, 8 vertices, 6 polygons");
    // select() adds to the selection, so the cube still counts: 8 + 3 vertices and 6 + 1 polygons.
    select(tri);
    keys("I ");
    advanced();
    EXPECT_EQ(message(), "2 objs, 11 vertices, 7 polygons");
    unhighlight_obj(cube);
    keys("i ");
    advanced();
    EXPECT_EQ(message(), "1 obj, 3 vertices, 1 polygon");
}

TEST_F(Edit, SaveNumbersTheObjectsAsTheyGo)
{
    for (int i = 0; i < 3; ++i) select(add_objects(cube_plg("a", 100, 300 * i, 0, 0, 0x1F0A)));
    add_objects(cube_plg("left_out", 100, 0, 900, 0, 0x1F0A));
    // The expected text is built by saving each selected object on its own, in world list order
    // and while still highlighted, so that it can be compared byte for byte with the file the
    // command writes.
    std::string want;
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        if (!(get_obj_flags(o) & OBJ_HIGHLIGHTED)) continue;
        std::FILE* f = std::tmpfile();
        save_plg(o, f);
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) want += static_cast<char>(c);
        std::fclose(f);
    }
    // The messages go round three pages. The first, for one object, lands on (d + 2) % 3, the next
    // two on d and (d + 1) % 3, and the closing "Saved 3 objects" comes back to (d + 2) % 3 and
    // overwrites the first.
    const int d = vs.frame.display_page;
    keys("s3.plg<Enter> ");
    advanced();
    // Each message went onto the page of the frame before it.
    EXPECT_EQ(message(d), "2 objects saved");
    EXPECT_EQ(message((d + 1) % 3), "3 objects saved");
    EXPECT_EQ(message((d + 2) % 3), "Saved 3 objects");
    EXPECT_EQ(read("3.plg"), want);

    // New objects go to the head of the list, so the first is left_out, and the second and third
    // are the cubes added last. Unselecting those two leaves just the first cube to save.
    OBJECT* second = next_in_objlist(vs.views.world_list, first_in_objlist(vs.views.world_list));
    unhighlight_obj(second);
    unhighlight_obj(next_in_objlist(vs.views.world_list, second));
    const int e = vs.frame.display_page;
    keys("s1.plg<Enter> ");
    advanced();
    EXPECT_EQ(message((e + 2) % 3), "1 object saved");
    EXPECT_EQ(message(e), "Saved 1 object");
    EXPECT_EQ(files(), (std::vector<std::string>{"1.plg", "3.plg"}));
}

TEST_F(Edit, SaveEndedWithEscOrEmptyWritesNothing)
{
    select(add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A)));
    keys("sx.plg<Esc>");
    advanced();
    // Cleared so that the check below sees a redraw asked for by the empty name, not one left from
    // the Esc before it.
    vs.frame.redraw = 0;
    keys("s<Enter>");
    advanced();
    EXPECT_EQ(vs.frame.redraw, 1);
    EXPECT_TRUE(files().empty());
    // There is no folder named no, so creating the file fails. The final space dismisses the
    // message.
    keys("sno/x.plg<Enter> ");
    advanced();
    EXPECT_EQ(message(), "Could not create file");
}

TEST_F(Edit, SaveThatCannotBeWrittenSaysSo)
{
    SKIP_UNLESS_FILE_SIZE_LIMITS();
    // Forty cubes make far more text than the 1000 bytes allowed below, so the write has to fail
    // part of the way through.
    for (int i = 0; i < 40; ++i) select(add_objects(cube_plg("a", 100, 300 * i, 0, 0, 0x1F0A)));
    file("s.plg", "old\n");
    {
        // The limit lasts only for this block, so the checks after it run without it.
        FileSizeLimit limit(1000);
        keys("ss.plg<Enter> ");
        advanced();
    }
    EXPECT_EQ(message(), "Could not write file");
    EXPECT_EQ(read("s.plg"), "old\n");
    // The failed save may leave no partial or temporary file beside the old one.
    EXPECT_EQ(files(), std::vector<std::string>{"s.plg"});
}

TEST_F(Edit, CopyOffsetsTheOwnersAndMissingNumbersAreZero)
{
    OBJECT* a = add_objects(cube_plg("block", 100, 0, 0, 0, 0x1F0A));
    select(a);
    // Only two numbers are typed, so the z offset is zero.
    keys("c10,20<Enter>");
    advanced();
    ASSERT_EQ(world_count(), 2);
    OBJECT* copy = first_in_objlist(vs.views.world_list);
    ASSERT_NE(copy, a);
    EXPECT_STREQ(copy->name, "block");
    EXPECT_EQ(get_obj_flags(copy) & OBJ_HIGHLIGHTED, 0) << "copies start unselected";
    EXPECT_EQ(copy->polys[0].color, 0x1F0A);
    // The link must hold both ways: the copy knows its segment, and that segment has the copy as
    // its object.
    EXPECT_EQ(seg_getrep(owner(copy)), copy);
    EXPECT_EQ(copy->verts[0].x, a->verts[0].x + 10);
    EXPECT_EQ(copy->verts[0].y, a->verts[0].y + 20);
    EXPECT_EQ(copy->verts[0].z, a->verts[0].z);
    // Copies start unselected, so only the original is copied again and the count goes from 2 to
    // 3, not to 4.
    keys("c5,6,7<Enter>");
    advanced();
    ASSERT_EQ(world_count(), 3);
    EXPECT_EQ(first_in_objlist(vs.views.world_list)->verts[0].z, a->verts[0].z + 7);
    // An empty answer cancels the copy, so the count stays at 3.
    keys("c<Enter>");
    advanced();
    EXPECT_EQ(world_count(), 3);
}

TEST_F(Edit, DeleteAsksAndLeavesTheOwnersInTheirFigures)
{
    SEGMENT* arm = add_arm();
    OBJECT* a = add_objects(cube_plg("a", 100, 300, 0, 0, 0x1F0A));
    // Fetched before the delete, because afterwards the object can no longer be asked for its
    // owner.
    SEGMENT* sa = owner(a);
    SEGMENT* elbow = find_segment_by_name(arm, "elbow");
    select(a);
    select(seg_getrep(elbow));
    keys("dn");
    advanced();
    EXPECT_EQ(message(), "Delete 2 objects!  Are you sure?");
    // The figure's three cubes and the single one are all still there after n.
    EXPECT_EQ(world_count(), 4);
    keys("dY");
    advanced();
    // A lone segment left without its object is gone (else a leak is reported).
    forget_root(sa);
    EXPECT_EQ(world_count(), 2);
    EXPECT_EQ(find_segment_by_name(arm, "elbow"), elbow) << "a joint of a figure stays";
    EXPECT_EQ(seg_getrep(elbow), nullptr);
    select(object_of(arm, "wrist"));
    keys("dn");
    advanced();
    EXPECT_EQ(message(), "Delete 1 object!  Are you sure?");
}

TEST_F(Edit, AKeyAbortsTheDeleteAndStays)
{
    OBJECT* c = add_objects(cube_plg("c", 100, 0, 0, 0, 0x1F0A));
    add_objects(cube_plg("b", 100, 300, 0, 0, 0x1F0A));
    OBJECT* a = add_objects(cube_plg("a", 100, 600, 0, 0, 0x1F0A));
    select(a);  // the head of the list
    select(c);
    SEGMENT* sa = owner(a);
    // The y confirms, and the k is already waiting when the deletion starts. Object a goes first,
    // then the key is noticed and c, though selected, survives. The k is not consumed, so it can
    // still be popped below.
    keys("dyk");
    advanced();
    forget_root(sa);
    EXPECT_EQ(message(), "Aborted");
    EXPECT_EQ(world_count(), 2) << "the head was deleted before the key was seen";
    EXPECT_NE(first_in_objlist(vs.views.world_list), a);
    uint16_t code;
    ASSERT_TRUE(keyboard().pop(&code));
    // The low byte of a key code holds the character.
    EXPECT_EQ(code & 0xFF, 'k');
}

TEST_F(Edit, UnselectClearsEveryObject)
{
    OBJECT* a = add_objects(cube_plg("a", 100, 0, 0, 0, 0x1F0A));
    OBJECT* b = add_objects(cube_plg("b", 100, 300, 0, 0, 0x1F0A));
    select(a);
    select(b);
    keys("u");
    advanced();
    for (OBJECT* o : {a, b}) {
        EXPECT_EQ(get_obj_flags(o) & OBJ_HIGHLIGHTED, 0);
        // Unselecting must also take the highlight bit out of the colours, back to the exact
        // original word.
        EXPECT_EQ(colors(o), std::vector<unsigned>(6, 0x1F0A));
    }
}

TEST_F(Edit, HackOffMakesTheOwnerARootWhereItStands)
{
    SEGMENT* arm = add_arm();
    OBJECT* elbow = object_of(arm, "elbow");
    const int32_t y = elbow->verts[0].y;
    select(elbow);
    keys("h");
    advanced();
    SEGMENT* s = owner(elbow);
    EXPECT_EQ(parent_segment(s), nullptr);
    EXPECT_EQ(find_segment_by_name(arm, "elbow"), nullptr);
    // The elbow was 300 above an arm at the origin, so as a root it needs y = 300 itself to keep
    // its vertices in place.
    EXPECT_EQ(s->y, 300);
    EXPECT_EQ(elbow->verts[0].y, y);
    // The segment can no longer be reached from arm, so the fixture has to be told about it to
    // free it.
    extra_roots.push_back(s);
}

TEST_F(Edit, FigureMenuNeedsASelectedObjectWithAnOwner)
{
    // Built by hand and put straight into the world list, so the object is selected but belongs to
    // no segment.
    OBJECT* loose = new_obj(3, 1, "loose");
    add_vertex(loose, 0, 0, 0);
    add_vertex(loose, 10, 0, 0);
    add_vertex(loose, 0, 10, 0);
    add_point(loose, add_poly(loose, 0x1F0A, 3), 0);
    compute_obj(loose);
    add_to_objlist(vs.views.world_list, loose);
    select(loose);
    keys("f ");
    advanced();
    EXPECT_EQ(message(), "No objects selected!");
    EXPECT_TRUE(keyboard().empty()) << "waits for a key";
}

TEST_F(Edit, FigureSelectAndInfoCoverTheWholeTree)
{
    SEGMENT* arm = add_arm();
    add_objects(cube_plg("other", 100, 0, 900, 0, 0x1F0A));
    select(object_of(arm, "wrist"));
    // Only the wrist is selected, so reaching arm and elbow means climbing to the root first and
    // then going down the whole tree.
    keys("ff");
    advanced();
    for (const char* name : {"arm", "elbow", "wrist"})
        EXPECT_TRUE(get_obj_flags(object_of(arm, name)) & OBJ_HIGHLIGHTED) << name;
    EXPECT_EQ(get_obj_flags(first_in_objlist(vs.views.world_list)) & OBJ_HIGHLIGHTED, 0) << "another figure";
    keys("fi ");
    advanced();
    // Three cubes of 8 vertices and 6 polygons each.
    EXPECT_EQ(message(), "3 segs, 24 verts, 18 polys");
}

TEST_F(Edit, FigureDeleteTakesTheTreeAndItsObjects)
{
    SEGMENT* arm = add_arm();
    add_objects(cube_plg("other", 100, 0, 900, 0, 0x1F0A));
    select(object_of(arm, "elbow"));
    keys("fdn");
    advanced();
    EXPECT_EQ(message(), "Delete entire figure! Are you sure?");
    EXPECT_EQ(world_count(), 4);
    // The glove hand must not keep segments that are gone.
    vs.glove.hand_root = arm;
    vs.glove.hand_segs[3] = find_segment_by_name(arm, "wrist");
    SEGMENT* other = owner(first_in_objlist(vs.views.world_list));
    // Slot 4 points to a segment outside the deleted figure, which shows that only the pointers
    // into that figure are cleared.
    vs.glove.hand_segs[4] = other;
    keys("fdy");
    advanced();
    forget_root(arm);
    EXPECT_EQ(world_count(), 1);
    EXPECT_STREQ(first_in_objlist(vs.views.world_list)->name, "other");
    EXPECT_EQ(vs.glove.hand_root, nullptr);
    EXPECT_EQ(vs.glove.hand_segs[3], nullptr);
    EXPECT_EQ(vs.glove.hand_segs[4], other);
}

TEST_F(Edit, FigureSaveWritesTwoCommentsAndTheTree)
{
    SEGMENT* arm = add_arm();
    vs.sw.progname = "demo";
    select(object_of(arm, "elbow"));
    // The comment typed is cut at the semicolon, so the x after it must not reach the file.
    keys("fsa.fig<Enter>two;x<Enter>");
    advanced();
    std::string tree;
    {
        std::FILE* f = std::tmpfile();
        // The same tree is written directly from the root, although only the elbow is selected,
        // since the command saves the entire figure.
        writeseg(f, arm, 0);
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) tree += static_cast<char>(c);
        std::fclose(f);
    }
    const std::string text = read("a.fig");
    // The group [^]* takes the rest of the text across line ends, which a dot would not do in this
    // regex syntax.
    const std::regex form("Comment = two;\n"
                          "Comment = Saved from demo [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                          "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4};\n([^]*)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, form)) << text;
    EXPECT_EQ(m[1].str(), tree);
    // A comment ends before a character that would end or open a block.
    keys("fsa.fig<Enter>a{b<Enter>");
    advanced();
    EXPECT_EQ(read("a.fig").substr(0, 13), "Comment = a;\n");
    // An empty file name ends the command before anything is written, so no new file appears in
    // the list below.
    keys("fs<Enter>");
    advanced();
    EXPECT_EQ(files(), (std::vector<std::string>{"a.fig", "c.plg"}));
}

TEST_F(Edit, FigureSaveThatCannotBeWrittenLeavesTheOldFile)
{
    SKIP_UNLESS_FILE_SIZE_LIMITS();
    SEGMENT* arm = add_arm();
    select(object_of(arm, "wrist"));
    file("a.fig", "old\n");
    {
        FileSizeLimit limit(100);
        keys("fsa.fig<Enter>x<Enter> ");
        advanced();
    }
    EXPECT_EQ(message(), "Could not write file");
    EXPECT_TRUE(keyboard().empty()) << "the message waits for a key";
    EXPECT_EQ(read("a.fig"), "old\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"a.fig", "c.plg"}));
}

TEST_F(Edit, FigureCopyIsANewRootAtTheOffset)
{
    SEGMENT* arm = add_arm();
    select(object_of(arm, "elbow"));
    keys("fc100,0,-5<Enter>");
    advanced();
    // Three cubes and their three copies.
    ASSERT_EQ(world_count(), 6);
    SEGMENT* copy = owner(first_in_objlist(vs.views.world_list));
    // The head of the list may belong to any segment of the copied tree, so its root has to be
    // looked up.
    copy = find_root_segment(copy);
    ASSERT_NE(copy, arm);
    EXPECT_STREQ(seg_getname(copy), "copy of arm");
    EXPECT_EQ(copy->x, 100);
    EXPECT_EQ(copy->z, -5);
    EXPECT_EQ(seg_getrep(copy)->verts[0].x, object_of(arm, "arm")->verts[0].x + 100);
    // Only objects under the new root are checked, because the original elbow is still selected.
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o))
        if (find_root_segment(owner(o)) == copy) {
            EXPECT_EQ(get_obj_flags(o) & OBJ_HIGHLIGHTED, 0);
        }
    extra_roots.push_back(copy);
}

TEST_F(Edit, TreeHelpers)
{
    SEGMENT* arm = add_arm();
    // A segment without an object must count as a segment but add no vertices or polygons, and
    // select_tree must get past it.
    SEGMENT* empty = new_seg(find_segment_by_name(arm, "wrist"));
    update_segment(arm);
    // The segment counter starts at 1 on purpose: four segments are added to it, giving 5.
    int segs = 1, verts = 0, polys = 0;
    count_tree(arm, &segs, &verts, &polys);
    EXPECT_EQ(segs, 5) << "added to what the counters held";
    EXPECT_EQ(verts, 24);
    EXPECT_EQ(polys, 18);
    select_tree(find_segment_by_name(arm, "wrist"));
    EXPECT_TRUE(get_obj_flags(object_of(arm, "wrist")) & OBJ_HIGHLIGHTED);
    // Selecting from the wrist goes down the tree only and never up to its parent.
    EXPECT_FALSE(get_obj_flags(object_of(arm, "arm")) & OBJ_HIGHLIGHTED);
    EXPECT_EQ(seg_getrep(empty), nullptr);
}

TEST_F(Edit, CloneAndDiscardKeepTheWorldListRight)
{
    OBJECT* a = add_objects(cube_plg("a_long_name", 100, 0, 0, 0, 0x1F0A));
    select(a);
    SEGMENT* s = new_seg(nullptr);
    // The segment stays in this list after the discard, so the test relies on discard_object
    // freeing the object but not its owner.
    extra_roots.push_back(s);
    OBJECT* c = clone_object(a, s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(first_in_objlist(vs.views.world_list), c);
    EXPECT_EQ(owner(c), s);
    EXPECT_STREQ(c->name, "a_long_name");
    // The original is highlighted at this moment, with colours 0x9F0A, so the clone must lose both
    // the flag and the colour bit.
    EXPECT_EQ(colors(c), std::vector<unsigned>(6, 0x1F0A));
    EXPECT_EQ(get_obj_flags(c) & OBJ_HIGHLIGHTED, 0);
    discard_object(c);
    EXPECT_EQ(world_count(), 1);
    EXPECT_EQ(first_in_objlist(vs.views.world_list), a);
}

TEST_F(Edit, PointerMovesAreTurnedIntoWorldOrientation)
{
    VIEW v = vs.views.main_view;
    v.eye_x = 100;
    v.eye_y = -200;
    v.eye_z = 300;
    // Angles are in degrees with 16 fraction bits, so 90 << 16 is a quarter turn.
    const struct {
        int32_t pan, tilt;
        int32_t px, py, pz;
        int32_t wx, wy, wz;
    } cases[] = {
        {0, 0, 100, 0, 0, 100, 0, 0},
        {90 << 16, 0, 100, 0, 0, 0, 0, -100},   // looking right, the view's right is world -z
        {90 << 16, 0, 0, 0, 100, 100, 0, 0},    // and its forward world +x
        {0, 90 << 16, 0, 100, 0, 0, 0, -100},   // looking up, the view's up is world -z
    };
    for (const auto& c : cases) {
        v.pan = c.pan;
        v.tilt = c.tilt;
        // A pointer at zero and one at the case's offset are both converted, and the difference is
        // compared, so the eye's position cancels out and only the rotation is tested. The
        // tolerance of 1 allows for rounding.
        POINTER p{}, q{};
        q.x = c.px;
        q.y = c.py;
        q.z = c.pz;
        int32_t x0, y0, z0, x1, y1, z1;
        pointer_to_world(&p, &v, &x0, &y0, &z0);
        pointer_to_world(&q, &v, &x1, &y1, &z1);
        EXPECT_NEAR(x1 - x0, c.wx, 1) << c.pan << " " << c.tilt;
        EXPECT_NEAR(y1 - y0, c.wy, 1) << c.pan << " " << c.tilt;
        EXPECT_NEAR(z1 - z0, c.wz, 1) << c.pan << " " << c.tilt;
    }
}

TEST_F(Edit, ClickTogglesTheObjectUnderThePointer)
{
    OBJECT* a = add_objects(cube_plg("a", 300, 0, 0, 0, 0x1F0A));
    refresh_display();
    mouse_at(160, 100, 0);  // the button is up again when the click is read
    vs.frame.redraw = 0;
    do_mouse(160, 100, 1);
    EXPECT_TRUE(get_obj_flags(a) & OBJ_HIGHLIGHTED);
    // The click both sets the flag and marks the colours: 0x1F0A becomes 0x9F0A.
    EXPECT_EQ(colors(a), std::vector<unsigned>(6, 0x9F0A));
    EXPECT_EQ(vs.frame.redraw, 1);
    do_mouse(160, 100, 0);  // no left button: nothing
    EXPECT_TRUE(get_obj_flags(a) & OBJ_HIGHLIGHTED);
    refresh_display();
    // Buttons 3 includes the left button's bit 1, so this counts as a click and turns the
    // selection off again.
    do_mouse(160, 100, 3);
    EXPECT_FALSE(get_obj_flags(a) & OBJ_HIGHLIGHTED);
    EXPECT_EQ(colors(a), std::vector<unsigned>(6, 0x1F0A));
    refresh_display();
    vs.frame.redraw = 0;
    // This point lies off the cube, so the click gives a message and still asks for a redraw,
    // while the selection stays as it was.
    do_mouse(5, 5, 1);
    EXPECT_EQ(message(), "Not on any object");
    EXPECT_EQ(vs.frame.redraw, 1);
    EXPECT_FALSE(get_obj_flags(a) & OBJ_HIGHLIGHTED);
}

TEST_F(Edit, PaintToolsWithoutAMouse)
{
    // The space is there to dismiss the message, and the empty keyboard afterwards shows that it
    // was read.
    keys(" ");
    EXPECT_EQ(new_features(), 3);
    EXPECT_EQ(message(), "No mouse");
    EXPECT_TRUE(keyboard().empty());
}

TEST_F(Edit, SurfaceChoiceOfThePaintTools)
{
    vs.have_mouse = 1;
    vs.tools.paint_color = 37;
    // The cases build on each other: a is no surface key, so the second keeps the 0x3000 chosen by
    // the first. Paint is worked out again each time from colour 37, for example 0x3000 + 0x250 +
    // 0xA = 0x325A, or plain 37 with no surface.
    const struct {
        const char* keys;
        int16_t surface, paint;
    } cases[] = {{"sg", 0x3000, 0x325A}, {"Sa", 0x3000, 0x325A}, {"sN", 0, 37}, {"sc", 0x1000, 0x125A},
                 {"SM", 0x2000, 0x225A}};
    for (const auto& c : cases) {
        keys(c.keys);
        EXPECT_EQ(new_features(), 0);
        EXPECT_EQ(vs.tools.paint_surface, c.surface) << c.keys;
        EXPECT_EQ(vs.tools.paint, c.paint) << c.keys;
    }
    // The page is noted before the command runs, because the menu is looked for on the page that
    // was displayed then.
    const int d = vs.frame.display_page;
    keys("s ");
    new_features();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel_line(i, 4, 10, d), paint_surface_menu[i]) << i;
    keys("q");
    EXPECT_EQ(new_features(), 0);
}

}  // namespace
