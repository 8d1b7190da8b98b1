// Figure files: statements, blocks, limits, plgfile loading, error codes,
// the exact text written, round trips and the nesting limit.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "world_util.h"

namespace {

using world_test::text_file;

// Stands in for the disk: file names mapped to their contents. Tests may add entries, and SetUp
// restores the standard three.
std::map<std::string, std::string> files;

// Replaces the opener that readseg uses for the files named in plgfile statements. An unknown name
// gives null, as fopen does for a missing file, which is how the SEGIO_CANNOT_OPEN cases arise.
// Each call gives a fresh stream at the start of the text.
std::FILE* open_test_file(const char* name, const char*)
{
    const auto it = files.find(name);
    return it == files.end() ? nullptr : text_file(it->second);
}

// Reads figure text into segment trees and checks the trees, the object list and the codes in
// readseg_err. Opener, object list and loader settings are global to the reader, so SetUp installs
// them anew for each test. Objects belong to the segments that loaded them, while the list only
// links them.
class Figures : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_test::reset_settings();
        files.clear();
        // Colour 0x8002 is a reference to map entry 2. It stays as it is without a map and becomes
        // 0x1F0A with colors.map, so the colour shows whether a map was in use.
        files["tri.plg"] = "tri 3 1\n0 0 0\n100 0 0\n0 100 0\n0x8002 3 0 1 2\n";
        files["empty.plg"] = "# nothing\n";
        files["colors.map"] = "0x100\n0x200\n0x1F0A\n";
        set_readseg_opener(open_test_file);
        list = new_objlist();
        set_readseg_objlist(list);
    }
    void TearDown() override
    {
        del_objlist(list);  // unlinks the objects before they go
        // The callback deletes the object attached to a segment, so tests must not delete what
        // seg_getrep returns.
        for (SEGMENT* s : roots) delete_segment(s, [](OBJECT* o) { delete_obj(o); });
    }
    SEGMENT* read(const std::string& text, SEGMENT* parent = nullptr)
    {
        std::FILE* f = text_file(text);
        SEGMENT* s = readseg(f, parent);
        std::fclose(f);
        // Only roots are recorded, since a segment read under a parent belongs to that parent's
        // tree. A null result from a failed read has nothing to free.
        if (s && !parent) roots.push_back(s);
        return s;
    }
    std::string write(const SEGMENT* s, int level = 0)
    {
        // level is the depth of indentation, one tab for each step, and is 0 for a whole figure.
        return world_test::written([&](std::FILE* f) { EXPECT_EQ(writeseg(f, s, level), 0); });
    }
    OBJLIST* list = nullptr;
    std::vector<SEGMENT*> roots;
};

int children(const SEGMENT* s)
{
    // Counts direct children only, following the sibling chain from the first child.
    int n = 0;
    for (const SEGMENT* c = s->child; c; c = c->sibling) ++n;
    return n;
}

TEST_F(Figures, StatementsWithoutBlocksGoToTheRoot)
{
    SEGMENT* s = read("name = body; pos = 1,-2,3; rot = 0,90,-45.5;");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(seg_getname(s), "body");
    EXPECT_EQ(s->x, 1);
    EXPECT_EQ(s->y, -2);
    EXPECT_EQ(s->z, 3);
    EXPECT_EQ(s->ry, 90 << 16);
    // Angles are degrees in 16.16 fixed point: -45.5 * 65536 = -2981888. Positions are plain whole
    // numbers.
    EXPECT_EQ(s->rz, -2981888);
    EXPECT_EQ(children(s), 0);

    // Empty text is a valid figure: it gives a segment without a name at the origin. Null is kept
    // for a reading that failed.
    SEGMENT* empty = read("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(seg_getname(empty), nullptr);
    EXPECT_EQ(empty->x, 0);
    EXPECT_EQ(children(empty), 0);
}

TEST_F(Figures, KeywordsIgnoreCasePatternsDoNot)
{
    SEGMENT* s = read("NAME = a; POS = 1,2,3; pos=4,5,6;");
    EXPECT_STREQ(seg_getname(s), "a");
    // POS is known as a keyword, but the pattern that reads its values is matched with case and
    // fails, so the statement changes nothing. Only the lower-case one sets x.
    EXPECT_EQ(s->x, 4);
    s = read("POS = 1,2,3;");
    EXPECT_EQ(s->x, 0);
    // Blanks and line ends may stand around the statement, after the "=" and after a comma. The
    // second pos fails at its first comma, and x keeps 7.
    s = read(" \n\tpos =\n 7, 8,\n9;  pos = 1 ,2,3;");  // a blank before a comma fails the pattern
    EXPECT_EQ(s->x, 7);
    EXPECT_EQ(s->y, 8);
    EXPECT_EQ(s->z, 9);
    s = read("pos = 7,8,9; pos = 10,11,12;");
    EXPECT_EQ(s->x, 10);
    EXPECT_EQ(s->z, 12);
}

TEST_F(Figures, IncompletePosAndRotAreIgnored)
{
    // A pos or rot counts only with all three numbers. "pos = 5,6" must not change x and y and
    // leave z behind, so the values of the first statements stay. Unknown keywords such as Comment
    // are passed over.
    SEGMENT* s = read("pos = 1,2,3; rot = 10,20,30; pos = 5,6; rot = 40; pos = x; Comment = hello;");
    EXPECT_EQ(s->x, 1);
    EXPECT_EQ(s->z, 3);
    EXPECT_EQ(s->rx, 10 << 16);
    EXPECT_EQ(s->rz, 30 << 16);
}

TEST_F(Figures, NamesKeepTrailingBlanks)
{
    EXPECT_STREQ(seg_getname(read("name =   left hand  ;")), "left hand  ");
    // An empty name is a name: the result is "" and not the null of a segment that was never
    // named.
    EXPECT_STREQ(seg_getname(read("name=;")), "");
    readseg_err = 0;
    SEGMENT* s = read("name thumb;");
    // Without "=" the statement is dropped and only the code tells of it; the segment is still
    // returned.
    EXPECT_EQ(seg_getname(s), nullptr);
    EXPECT_EQ(readseg_err, SEGIO_NO_EQUALS);
    read("pos = 1,2,3;");
    EXPECT_EQ(readseg_err, SEGIO_NO_EQUALS);  // success does not clear it
}

TEST_F(Figures, LimitStatements)
{
    SEGMENT* s = read("minrx = 45.5; MAXX=20; miny = -3; maxRz = -10.25; minq = 5; maxr = 1; minx 4;");
    int32_t v[LIM_COUNT];
    // Each limit that was read sets the bit of its index, in pairs of minimum and maximum for x,
    // y, z, rx, ry, rz: minrx is index 6, hence 0x040, and maxrz index 11, hence 0x800. minq, maxr
    // and the statement without "=" set none.
    EXPECT_EQ(get_seg_limits(s, v), 0x040u | 0x002u | 0x004u | 0x800u);
    // Angle limits are in 16.16 degrees, 45.5 * 65536 = 2981888, while limits of position stay
    // whole numbers.
    EXPECT_EQ(v[LIM_MINRX], 2981888);
    EXPECT_EQ(v[LIM_MAXX], 20);
    EXPECT_EQ(v[LIM_MINY], -3);
    EXPECT_EQ(v[LIM_MAXRZ], -671744);

    // A limit read before a position clamps it; one read after does not.
    EXPECT_EQ(read("minx = 10; pos = 0,0,0;")->x, 10);
    EXPECT_EQ(read("pos = 0,0,0; minx = 10;")->x, 0);
}

TEST_F(Figures, ChildrenComeInReverseOrder)
{
    SEGMENT* root = read("{ name = A; } { name = B; }");
    ASSERT_EQ(children(root), 2);
    // Each new child goes to the front of its parent's list, so the last block read is the first
    // child.
    EXPECT_STREQ(seg_getname(root->child), "B");
    EXPECT_STREQ(seg_getname(root->child->sibling), "A");
    EXPECT_EQ(parent_segment(root->child), root);
}

TEST_F(Figures, StatementsAroundChildBlocks)
{
    // A statement goes on after a child block; text after the last ";" of
    // a block is dropped at its "}".
    SEGMENT* root = read("{ name = ab{ pos = 1,2,3; name = kid; }cd; pos = 4,5,6 }");
    SEGMENT* outer = root->child;
    ASSERT_NE(outer, nullptr);
    // The child block interrupts the name without ending it: "ab" before and "cd" after the block
    // join. The kid's statements must not leak into the outer one.
    EXPECT_STREQ(seg_getname(outer), "abcd");
    // "pos = 4,5,6" has no ";" before the closing brace and is dropped, so x is still 0.
    EXPECT_EQ(outer->x, 0);
    ASSERT_NE(outer->child, nullptr);
    EXPECT_STREQ(seg_getname(outer->child), "kid");
    EXPECT_EQ(outer->child->x, 1);
    // End of file closes every open block.
    SEGMENT* open = read("{ name = a; { name = b;");
    ASSERT_NE(open->child, nullptr);
    ASSERT_NE(open->child->child, nullptr);
    EXPECT_STREQ(seg_getname(open->child->child), "b");
}

TEST_F(Figures, LongStatementsKeepTheirFirst255Characters)
{
    const std::string name(300, 'q');
    SEGMENT* s = read("name = " + name + "; pos = 1,1,1;");
    // The limit covers the whole statement, and "name = " takes 7 of the 255 characters, leaving
    // 248 for the name. The excess is skipped up to the ";", so the pos after it reads normally.
    EXPECT_EQ(std::string(seg_getname(s)), std::string(255 - 7, 'q'));
    EXPECT_EQ(s->x, 1);
}

TEST_F(Figures, SegnumFillsTheTable)
{
    SEGMENT* table[20] = {};
    set_readseg_seglist(table, 20);
    // With 20 entries the valid numbers are 0 to 19. 3 and 19 are stored; 25 and -1 are ignored,
    // though their segments are still made.
    SEGMENT* root = read("{ segnum = 3; name = three; } { segnum = 25; } { segnum = -1; } { segnum = 19; }");
    ASSERT_NE(table[3], nullptr);
    EXPECT_STREQ(seg_getname(table[3]), "three");
    EXPECT_EQ(table[19], root->child);
    int filled = 0;
    for (SEGMENT* s : table) filled += s != nullptr;
    EXPECT_EQ(filled, 2);
    // A null table switches the recording off even with a size of 20, and the old table must stay
    // untouched.
    set_readseg_seglist(nullptr, 20);
    read("segnum = 4;");
    EXPECT_EQ(table[4], nullptr);
}

TEST_F(Figures, PlgfileWithOnlyAName)
{
    // These settings are there to be overruled: a plgfile statement sets all loader settings, with
    // defaults for what it omits. Left in force, the scale would give x = 500 and the map would
    // turn 0x8002 into 3.
    uint16_t stale[4] = {1, 2, 3, 4};
    set_loadplg_colormap(stale, 4);
    set_loadplg_scale(5, 5, 5);
    SEGMENT* s = read("plgfile = tri.plg;");
    OBJECT* o = seg_getrep(s);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(get_object_owner(o), s);
    EXPECT_EQ(first_in_objlist(list), o);
    EXPECT_EQ(o->verts[1].x, 100);          // scale 1
    EXPECT_EQ(o->polys[0].color, 0x8002);   // no colour map
    EXPECT_EQ(o->sorting, 0);
    float sx, sy, sz;
    int32_t hx, hy, hz;
    // The segment remembers the file name and settings of its object, because writeseg has to
    // write the plgfile statement again.
    EXPECT_STREQ(seg_get_load_info(s, &sx, &sy, &sz, &hx, &hy, &hz), "tri.plg");
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(hz, 0);
}

TEST_F(Figures, PlgfileWithEverySetting)
{
    SEGMENT* s = read("plgfile = tri.plg scale 2,0.5,1 shift 10,20,-30 sort 2 map colors.map;");
    OBJECT* o = seg_getrep(s);
    ASSERT_NE(o, nullptr);
    // The scale comes before the shift: 100 * 2 + 10 = 210 for x and 100 * 0.5 + 20 = 70 for y.
    EXPECT_EQ(o->verts[1].x, 210);
    EXPECT_EQ(o->verts[2].y, 70);
    EXPECT_EQ(o->verts[0].z, -30);
    EXPECT_EQ(o->polys[0].color, 0x1F0A);
    EXPECT_EQ(o->sorting, 2);
    float sx, sy, sz;
    int32_t hx, hy, hz;
    seg_get_load_info(s, &sx, &sy, &sz, &hx, &hy, &hz);
    EXPECT_EQ(sy, 0.5f);
    EXPECT_EQ(hy, 20);

    // The settings stay with the PLG loader afterwards.
    std::FILE* f = text_file(files["tri.plg"]);
    // Called directly, without settings of its own, so it gets the scale, shift and map of the
    // last plgfile statement. Code that loads PLG files after a figure must set its own first.
    OBJECT* later = load_plg(f);
    std::fclose(f);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->verts[1].x, 210);
    EXPECT_EQ(later->polys[0].color, 0x1F0A);
    delete_obj(later);

    // Parts may be cut off from the end; the values before the cut count.
    s = read("plgfile = tri.plg scale 3,3,3 shift 1,1;");
    // 100 * 3 + 1 = 301. The shift lacks its third number, so z is shifted by the default 0.
    EXPECT_EQ(seg_getrep(s)->verts[1].x, 301);
    EXPECT_EQ(seg_getrep(s)->verts[2].y, 301);
    EXPECT_EQ(seg_getrep(s)->verts[0].z, 0);
    // A map named out of order is not read: the pattern stopped before it.
    s = read("plgfile = tri.plg map colors.map;");
    // The parts are matched in the fixed order scale, shift, sort, map, and a part can be given
    // only when those before it are.
    EXPECT_EQ(seg_getrep(s)->polys[0].color, 0x8002);
}

TEST_F(Figures, ASecondPlgfileReplacesTheFirstObject)
{
    SEGMENT* s = read("plgfile = tri.plg; plgfile = tri.plg scale 2,2,2;");
    OBJECT* o = seg_getrep(s);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->verts[1].x, 200);
    EXPECT_EQ(first_in_objlist(list), o);
    EXPECT_EQ(next_in_objlist(list, o), nullptr);  // the first one is gone
    // A failing second statement leaves the first object in place.
    s = read("plgfile = tri.plg; plgfile = empty.plg;");
    // The old object is replaced only once the new one has been loaded, so a file without an
    // object costs nothing.
    EXPECT_NE(seg_getrep(s), nullptr);
}

TEST_F(Figures, PlgfileFailuresSetTheirCodes)
{
    // In the second row the PLG file exists and only the map is missing, yet no object is made. In
    // the fourth the keyword is accepted but the lower-case pattern finds no file name, so it
    // fails like the empty one.
    const struct { const char* text; int code; } cases[] = {
        {"plgfile = missing.plg;", SEGIO_CANNOT_OPEN},
        {"plgfile = tri.plg scale 1,1,1 shift 0,0,0 sort 0 map nomap.map;", SEGIO_CANNOT_OPEN},
        {"plgfile = ;", SEGIO_CANNOT_OPEN},
        {"PLGFILE = tri.plg;", SEGIO_CANNOT_OPEN},
        {"plgfile = empty.plg;", SEGIO_NO_OBJECT},
    };
    for (const auto& c : cases) {
        // readseg_err is not cleared by a successful read, so each case must clear it to see its
        // own code.
        readseg_err = 0;
        SEGMENT* s = read(std::string("name = x; ") + c.text + " pos = 1,2,3;");
        EXPECT_EQ(readseg_err, c.code) << c.text;
        EXPECT_EQ(seg_getrep(s), nullptr) << c.text;
        EXPECT_EQ(s->x, 1) << c.text;  // reading went on
    }
    EXPECT_EQ(first_in_objlist(list), nullptr);
}

// A NUL byte or a read error throws the figure away on the error path:
// its objects leave the list and the segment table forgets its segments.
TEST_F(Figures, NulBytesAndUnreadableFilesEndTheReading)
{
    using namespace std::string_literals;
    files["zero.map"] = "0x10\n\0\n"s;
    SEGMENT* table[4] = {};
    set_readseg_seglist(table, 4);
    // The NUL comes after a finished child block, inside a statement two blocks deep, and alone.
    // In the first two an object or a table entry already exists, so the clean-up has something to
    // undo.
    const std::string cases[] = {
        "{ segnum = 1; plgfile = tri.plg; }\0 { name = after; }"s,
        "{ segnum = 2; { plgfile = tri.plg; name = a\0b; } }"s,
        "\0"s,
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(read(text), nullptr);
        EXPECT_EQ(first_in_objlist(list), nullptr);
        for (SEGMENT* s : table) EXPECT_EQ(s, nullptr);
    }
    readseg_err = 0;
    SEGMENT* s = read("plgfile = tri.plg scale 1,1,1 shift 0,0,0 sort 0 map zero.map; pos = 1,2,3;");
    ASSERT_NE(s, nullptr);
    // A NUL in the map file is a failure of that one statement, unlike a NUL in the figure text,
    // which loses the whole figure.
    EXPECT_EQ(readseg_err, SEGIO_CANNOT_OPEN);
    EXPECT_EQ(seg_getrep(s), nullptr);
    EXPECT_EQ(s->x, 1);  // only the statement failed
    for (const char* path : {"/dev/zero", "/"}) {
        std::FILE* f = std::fopen(path, "r");
        ASSERT_NE(f, nullptr) << path;
        EXPECT_EQ(readseg(f, nullptr), nullptr) << path;
        uint16_t map[4];
        // readseg has already read from the stream; rewind goes back to the start and also clears
        // the stream's error mark.
        std::rewind(f);
        // -1 tells an unreadable map from an empty one, which would have 0 entries.
        EXPECT_EQ(read_colormap(f, map, 4), -1) << path;
        std::fclose(f);
    }
    // The table is a local array, so the reader must let go of it before the test returns.
    set_readseg_seglist(nullptr, 0);
}

TEST_F(Figures, WritesTheExactText)
{
    // The plgfile statement gives only a name, but all settings are written out, except the map
    // when there was none. Angles get six decimals, and a child block stands one tab deeper than
    // its parent.
    SEGMENT* body = read("name = body; pos = 0,100,0; rot = 0,90,0; plgfile = tri.plg; { name = arm; }");
    const std::string expect =
        "{\n"
        "name = body;\n"
        "pos = 0,100,0;\n"
        "rot = 0.000000,90.000000,0.000000;\n"
        "plgfile = tri.plg scale 1.000000,1.000000,1.000000 shift 0,0,0 sort 0;\n"
        "\t{\n"
        "\tname = arm;\n"
        "\tpos = 0,0,0;\n"
        "\trot = 0.000000,0.000000,0.000000;\n"
        "\t}\n"
        "}\n";
    EXPECT_EQ(write(body), expect);

    // The limits are given out of order and must come out in index order: minx, maxz, minry,
    // maxrz. Limits that were not set are left out, and so is the name line of an unnamed segment.
    SEGMENT* limited = read("maxrz = 12.5; minx = -4; maxz = 9; minry = -90; pos = 1,2,3;");
    EXPECT_EQ(write(limited, 1),
              "\t{\n\tpos = 1,2,3;\n\trot = 0.000000,0.000000,0.000000;\n\tminx = -4;\n\tmaxz = 9;\n"
              "\tminry = -90.000000;\n\tmaxrz = 12.500000;\n\t}\n");
}

TEST_F(Figures, WriteAndReadRoundTrip)
{
    SEGMENT* root = read(
        "name = base; pos = 10,20,30; rot = 1.5,-2.25,3; minx = -5; maxrx = 45;"
        "plgfile = tri.plg scale 2,2,2 shift 1,2,3 sort 3;"
        "{ name = A; pos = 1,0,0; { name = A1; } { name = A2; } }"
        "{ name = B; pos = 2,0,0; segnum = 1; }");
    const std::string first = write(root);

    // Reading a whole file: an unnamed root carries the file's block.
    SEGMENT* wrapper = read(first);
    ASSERT_NE(wrapper->child, nullptr);
    SEGMENT* again = wrapper->child;
    EXPECT_STREQ(seg_getname(again), "base");
    // 1.5 and -2.25 are exact in 16.16 and in six decimals, so the angles return without rounding.
    EXPECT_EQ(again->rx, root->rx);
    EXPECT_EQ(again->ry, root->ry);
    ASSERT_NE(seg_getrep(again), nullptr);
    EXPECT_EQ(seg_getrep(again)->sorting, 3);
    // The children come back reversed: the file lists B, A, so A is first.
    EXPECT_STREQ(seg_getname(root->child), "B");
    EXPECT_STREQ(seg_getname(again->child), "A");
    EXPECT_STREQ(seg_getname(again->child->sibling), "B");
    // The same holds one level down: A2 was first in memory and in the file, so reading puts A1
    // first.
    EXPECT_STREQ(seg_getname(again->child->child), "A1");

    // Twice over, the text is the same as at first.
    const std::string second = write(again);
    // Each reading reverses the children, so the second text lists them in the other order, and
    // only a second round trip restores the first.
    EXPECT_NE(second, first);
    SEGMENT* third = read(second)->child;
    EXPECT_EQ(write(third), first);
}

TEST_F(Figures, DeepNestingStopsAtTheLimit)
{
    // Far more blocks than the reader may nest, so that unlimited recursion would show.
    const int depth = 1000;
    std::string text(depth, '{');
    text += "name = deep;";
    text += std::string(depth, '}');
    text += "name = top;";
    SEGMENT* root = read(text);
    ASSERT_NE(root, nullptr);
    // The root counts as the first level, so the limit includes it.
    int levels = 1;
    SEGMENT* s = root;
    while (s->child) {
        // A block beyond the limit must not turn into an extra sibling further up.
        EXPECT_EQ(children(s), 1);
        s = s->child;
        ++levels;
    }
    EXPECT_EQ(levels, FIGURE_DEPTH_MAX);
    // The deepest segment takes the statements of the blocks it could not
    // make, and its block ends at their first "}".
    EXPECT_STREQ(seg_getname(s), "deep");
}

// Colour maps with CR or CR LF line ends and a byte-order mark read as with LF.
TEST_F(Figures, ColourMapLineEndsAndByteOrderMark)
{
    // Numbers follow the C prefixes, so 017 is 15. The literal is split after \xBF because the 0
    // that follows would otherwise become part of the escape.
    for (const char* text : {"\xEF\xBB\xBF""0x8F0A\r017\r42", "0x8F0A\r\n017\r\n42\r\n", "0x8F0A\n\xEF\xBB\xBF""017\n42\n"}) {
        std::FILE* f = text_file(text);
        uint16_t map[10] = {};
        EXPECT_EQ(read_colormap(f, map, 10), 3) << text;
        std::fclose(f);
        EXPECT_EQ(map[0], 0x8F0A) << text;
        EXPECT_EQ(map[1], 15) << text;
        EXPECT_EQ(map[2], 42) << text;
    }
}

TEST_F(Figures, ColourMapReader)
{
    std::string text = "0x8F0A trailing words\n017\n  42\n\n" + std::string(150, '7') + "\nnot a number\n99";
    std::FILE* f = text_file(text);
    uint16_t map[10] = {};
    // Each line makes one entry, so that line numbers and indices agree: the blank line and "not a
    // number" count as 0. The 150 sevens are one entry too, and the part that was cut off must not
    // become another.
    EXPECT_EQ(read_colormap(f, map, 10), 7);
    std::fclose(f);
    EXPECT_EQ(map[0], 0x8F0A);
    EXPECT_EQ(map[1], 15);
    EXPECT_EQ(map[2], 42);
    EXPECT_EQ(map[3], 0);
    EXPECT_EQ(map[4], static_cast<uint16_t>(ULONG_MAX));  // 99 sevens, cut; low 16 bits of the saturated value
    EXPECT_EQ(map[5], 0);
    EXPECT_EQ(map[6], 99);

    std::string many;
    for (int i = 0; i < 1500; ++i) many += std::to_string(i) + "\n";
    f = text_file(many);
    uint16_t big[COLORMAP_MAX + 1] = {};
    // A guard value just past the part handed to the reader. With 1500 lines for COLORMAP_MAX
    // places, one write too many would overwrite it.
    big[COLORMAP_MAX] = 0xABCD;
    EXPECT_EQ(read_colormap(f, big, COLORMAP_MAX), COLORMAP_MAX);
    std::fclose(f);
    EXPECT_EQ(big[999], 999);
    EXPECT_EQ(big[COLORMAP_MAX], 0xABCD);
}

}  // namespace
