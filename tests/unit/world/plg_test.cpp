// PLG files: reading, settings, every error code, writing and round trips.
#include <gtest/gtest.h>

#include "demo/world/plg.h"
#include "world_util.h"
#include "portable.h"

namespace {

using world_test::text_file;

// Each test feeds PLG text to load_plg through a stream and checks the object or the code in
// load_err. The loader keeps its scale, offset, sorting and colour map between calls, so SetUp
// resets them before each test. Objects read through load() are deleted in TearDown; a test that
// calls load_plg itself must delete the result or add it to loaded.
class Plg : public ::testing::Test {
protected:
    void SetUp() override { world_test::reset_settings(); }
    void TearDown() override
    {
        for (OBJECT* o : loaded) delete_obj(o);
    }
    // Loads the first object of text.
    OBJECT* load(const std::string& text)
    {
        // Only the first object is read and the stream is then closed, so tests about several
        // objects or about what is left in the stream open their own. A null result is not
        // recorded, but load_err still tells why.
        std::FILE* f = text_file(text);
        OBJECT* o = load_plg(f);
        std::fclose(f);
        if (o) loaded.push_back(o);
        return o;
    }
    std::vector<OBJECT*> loaded;
};

const char* const triangle = "tri 3 1\n0 0 0\n100 0 0\n0 100 0\n0x0F0A 3 0 1 2\n";

TEST_F(Plg, ReadsATriangle)
{
    OBJECT* o = load(triangle);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(load_err, 0);
    EXPECT_STREQ(o->name, "tri");
    ASSERT_EQ(o->nverts, 3);
    ASSERT_EQ(o->npolys, 1);
    EXPECT_EQ(o->verts[1].x, 100);
    // ox is the object's own coordinate and x the world one; both are equal after loading. The
    // save test below changes x alone to tell them apart.
    EXPECT_EQ(o->verts[1].ox, 100);
    EXPECT_EQ(o->verts[2].y, 100);
    EXPECT_EQ(o->polys[0].color, 0x0F0A);
    ASSERT_EQ(o->polys[0].npoints, 3);
    EXPECT_EQ(o->polys[0].points[2], &o->verts[2]);
    // The triangle lies in the plane z = 0, so its normal has only a z part. Points running from
    // the x axis to the y axis give a negative one, here minus 2 to the power 29.
    EXPECT_EQ(o->polys[0].nz, -0x20000000);
    // The bounds run from 0 to 100 in x and y, so the centre is (50, 50, 0). Each corner is
    // sqrt(50 * 50 + 50 * 50) = 70.7 away, rounded down to 70.
    EXPECT_EQ(o->sphr, 70);
    EXPECT_EQ(o->sorting, 0);  // the loader's sort setting, not the default
    EXPECT_EQ(o->next, nullptr);
}

TEST_F(Plg, EmptyAndCommentOnlyFilesHoldNoObject)
{
    for (const char* text : {"", "# nothing here\n\n* nor here\n", "\n\n\n"}) {
        // The odd start value shows that load_plg itself writes 0 at a clean end of file. Callers
        // need this, since a null object alone does not tell the end from a failure.
        load_err = -99;
        EXPECT_EQ(load(text), nullptr) << text;
        EXPECT_EQ(load_err, 0) << text;
    }
}

TEST_F(Plg, SeveralObjectsInOneFile)
{
    std::FILE* f = text_file(std::string(triangle) + "# second\nsq 4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n7 4 0 1 2 3\n");
    OBJECT* a = load_plg(f);
    OBJECT* b = load_plg(f);
    // Each call takes one object from the stream, skipping the comment between them. The third
    // call finds nothing more and returns null with load_err 0, which is how a reading loop ends.
    OBJECT* c = load_plg(f);
    std::fclose(f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(load_err, 0);
    EXPECT_STREQ(b->name, "sq");
    EXPECT_EQ(b->polys[0].color, 7);
    delete_obj(a);
    delete_obj(b);
}

TEST_F(Plg, EveryErrorCode)
{
    // The rows follow the order in which a file is read: header, counts, vertices, polygons. A
    // list that stops early has a code of its own, apart from a line that is there but malformed.
    // The counts must lie in 1 to 32767, and with 3 vertices the valid indices are 0 to 2, so 3
    // and -1 both fail.
    const struct { const char* text; int code; } cases[] = {
        {"onlyname 3\n", PLG_BAD_HEADER},
        {"   \n", PLG_BAD_HEADER},                       // blanks are content
        {"   # remark\n", PLG_BAD_HEADER},
        {"t 3 0\n", PLG_NO_OBJECT},                      // no polygons
        {"t 0 1\n", PLG_NO_OBJECT},
        {"t x 1\n", PLG_NO_OBJECT},                      // not a number counts as 0
        {"t 32768 1\n", PLG_NO_OBJECT},                  // does not fit the 16-bit count
        {"t 3 -1\n", PLG_NO_OBJECT},
        {"t 70000 1\n", PLG_NO_OBJECT},
        {"t 3 1\n0 0 0\n1 0 0\n", PLG_EOF_VERTICES},
        {"t 3 1\n0 0 0\n1 0\n", PLG_BAD_VERTEX},
        {"t 3 1\n0 0 0\n1 *0 0\n", PLG_BAD_VERTEX},      // the asterisk starts a comment
        {"t 3 1\n0 0 0\n  \n", PLG_BAD_VERTEX},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n", PLG_EOF_POLYGONS},
        {"t 3 2\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", PLG_EOF_POLYGONS},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n0x0F0A\n", PLG_NO_COUNT},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n \t \n", PLG_NO_COUNT},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 0\n", PLG_BAD_POINTS},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 -2 0 1\n", PLG_BAD_POINTS},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 40000 0 1 2\n", PLG_BAD_POINTS},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 3 0 1\n", PLG_BAD_POINTS},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 3 0 1 3\n", PLG_BAD_INDEX},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 3 0 -1 2\n", PLG_BAD_INDEX},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 3 0 1 99999999999999\n", PLG_BAD_INDEX},
    };
    for (const auto& c : cases) {
        // The object is half built when most of these rows fail; the caller gets null and never a
        // partial object.
        load_err = 0;
        EXPECT_EQ(load(c.text), nullptr) << c.text;
        EXPECT_EQ(load_err, c.code) << c.text;
    }
}

// No text file holds a NUL byte: the line it is in fails, so that a device
// of endless zeros or a directory ends the reading at once.
TEST_F(Plg, NulBytesAndUnreadableFilesFailTheirLine)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after a NUL, where a plain C string would end. The code depends
    // on the line the NUL is in, not on what precedes it there: "7 3 0" before the NUL has a
    // readable count, yet the row expects PLG_NO_COUNT and not PLG_BAD_POINTS.
    const struct { std::string text; int code; } cases[] = {
        {"\0\0\0\n"s, PLG_BAD_HEADER},
        {"t 3\0 1\n"s, PLG_BAD_HEADER},
        {"t 3 1\n0 0 0\n1 \0 0 0\n"s, PLG_BAD_VERTEX},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n\0"s, PLG_NO_COUNT},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 3 0\0 1 2\n"s, PLG_NO_COUNT},
    };
    for (const auto& c : cases) {
        load_err = 0;
        EXPECT_EQ(load(c.text), nullptr) << c.text;
        EXPECT_EQ(load_err, c.code) << c.text;
    }
    // The first path yields zeros with no line end, the second is a directory whose reads fail.
    // Neither may pass for an empty file, so the code must be PLG_BAD_HEADER and not 0.
    for (const char* path : {"/dev/zero", "/"}) {
        std::FILE* f = std::fopen(path, "r");
        ASSERT_NE(f, nullptr) << path;
        load_err = 0;
        EXPECT_EQ(load_plg(f), nullptr) << path;
        EXPECT_EQ(load_err, PLG_BAD_HEADER) << path;
        std::fclose(f);
    }
}

TEST_F(Plg, AFailureLeavesTheStreamAfterTheBadLine)
{
    // The header and the first vertex are fine and "bad" is the second vertex. Reading must stop
    // right behind that line, neither going back nor running on into the next object's header.
    std::FILE* f = text_file("t 3 1\n0 0 0\nbad\n" + std::string(triangle));
    EXPECT_EQ(load_plg(f), nullptr);
    EXPECT_EQ(load_err, PLG_BAD_VERTEX);
    // What follows the failed line is still in the stream.
    EXPECT_EQ(world_test::rest_of(f), triangle);
    std::fclose(f);
}

TEST_F(Plg, CommentsAndLongNames)
{
    // Text beyond the needed fields is ignored: "extra words" after three coordinates, and "9 9"
    // after the three indices that the count 3 asks for. Blanks before the name and a tab after a
    // number do no harm either.
    OBJECT* o = load("# a triangle\n tri 3 1 # header\n0 0 0 # a remark\n1 0 0\t\n0 1 0 extra words\n"
                     "0x8003 3 0 1 2 9 9 * more\n");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->verts[1].x, 1);
    EXPECT_EQ(o->polys[0].color, 0x8003);
    EXPECT_EQ(o->polys[0].npoints, 3);

    const std::string longname(150, 'n');
    o = load(longname + " 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n");
    ASSERT_NE(o, nullptr);
    // The name is cut to 99 characters, but the whole word is consumed. If the other 51 were left
    // in the line, they would be taken for the vertex count.
    EXPECT_EQ(std::string(o->name), std::string(99, 'n'));
}

TEST_F(Plg, ColourBaseAndLowBits)
{
    // The number's prefix picks the base as in C: 0x for hexadecimal, a leading 0 for octal, so
    // 010 is 8. Only the low 16 bits are kept: 0x12345 becomes 0x2345, and 65537, which is
    // 0x10001, becomes 1.
    const struct { const char* color; uint16_t expect; } cases[] = {
        {"0x1F0A", 0x1F0A}, {"0X0f0a", 0x0F0A}, {"010", 8}, {"10", 10}, {"0x12345", 0x2345}, {"65537", 1},
    };
    for (const auto& c : cases) {
        OBJECT* o = load(std::string("t 3 1\n0 0 0\n1 0 0\n0 1 0\n") + c.color + " 3 0 1 2\n");
        ASSERT_NE(o, nullptr) << c.color;
        EXPECT_EQ(o->polys[0].color, c.expect) << c.color;
    }
}

TEST_F(Plg, ColourMapReplacesMarkedColours)
{
    // Bit 15 marks a colour as a reference and the bits below it are the index, so 0x8003 picks
    // map[3], 0x1F0A.
    uint16_t map[5] = {0x100, 0x200, 0x300, 0x1F0A, 0x500};
    const std::string text = "t 3 1\n0 0 0\n1 0 0\n0 1 0\n0x8003 3 0 1 2\n";
    set_loadplg_colormap(map, 5);
    EXPECT_EQ(load(text)->polys[0].color, 0x1F0A);
    // With 3 entries, index 3 is just past the end, so the colour keeps its file value and the
    // mark with it. A null map has the same effect whatever the size given.
    set_loadplg_colormap(map, 3);
    EXPECT_EQ(load(text)->polys[0].color, 0x8003);
    set_loadplg_colormap(nullptr, 5);
    EXPECT_EQ(load(text)->polys[0].color, 0x8003);
    set_loadplg_colormap(map, 5);
    EXPECT_EQ(load("t 3 1\n0 0 0\n1 0 0\n0 1 0\n0x0003 3 0 1 2\n")->polys[0].color, 0x0003);  // bit 15 clear
}

TEST_F(Plg, ScaleOffsetAndSortSettings)
{
    set_loadplg_scale(2.0f, 2.0f, 1.0f);
    set_loadplg_offset(0, 0, 100);
    set_loadplg_depthsort(0x0102);
    OBJECT* o = load("t 3 1\n1.5 -2.7 20\n0 0 0\n1 1 1\n1 3 0 1 2\n");
    ASSERT_NE(o, nullptr);
    // 1.5 * 2 = 3, and -2.7 * 2 = -5.4 is stored as -5. For z the offset is added: 20 * 1 + 100 =
    // 120.
    EXPECT_EQ(o->verts[0].x, 3);
    EXPECT_EQ(o->verts[0].y, -5);
    EXPECT_EQ(o->verts[0].z, 120);
    EXPECT_EQ(o->sorting, 0x0102);
    // Huge and unusual numbers saturate instead of misbehaving.
    o = load("t 3 1\n1e30 -1e30 nan\n0 0 0\n1 1 1\n1 3 0 1 2\n");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->verts[0].x, INT32_MAX);
    EXPECT_EQ(o->verts[0].y, INT32_MIN + 0);
    // The nan counts as 0, so only the offset of 100 remains.
    EXPECT_EQ(o->verts[0].z, 100);
}

TEST_F(Plg, SaveWritesTheExactText)
{
    OBJECT* o = load("box 4 2\n0 0 0\n-10 0 0\n0 20 0\n0 0 -30\n0x8F0A 3 0 1 2\n10 4 3 2 1 0\n");
    ASSERT_NE(o, nullptr);
    // Only the world x changes here and ox stays 0, so the 5 in the expected text can come from x
    // alone.
    o->verts[3].x = 5;  // world coordinates are written
    const std::string text = world_test::written([&](std::FILE* f) { EXPECT_EQ(save_plg(o, f), 0); });
    // save_plg drops bit 15, turning 0x8F0A into 0x0F0A, and writes colours as four hexadecimal
    // digits, so decimal 10 comes out as 0x000A.
    EXPECT_EQ(text, "box 4 2\n0 0 0\n-10 0 0\n0 20 0\n5 0 -30\n0x0F0A 3 0 1 2\n0x000A 4 3 2 1 0\n");
    // With bit 15 in the mask a colour-map reference is written as it was read.
    const std::string kept = world_test::written([&](std::FILE* f) { EXPECT_EQ(save_plg_colors(o, f, 0xFFFF), 0); });
    EXPECT_EQ(kept, "box 4 2\n0 0 0\n-10 0 0\n0 20 0\n5 0 -30\n0x8F0A 3 0 1 2\n0x000A 4 3 2 1 0\n");
}

TEST_F(Plg, SaveAndReloadRoundTrip)
{
    std::string text = "shape 6 3\n";
    // 16777215 is 2 to the power 24 minus 1, within the range where a float holds each whole
    // number exactly. The loader scales by floats, so larger values need not come back unchanged.
    const int32_t coords[6][3] = {{0, 0, 0},        {16777215, 0, 0}, {0, -16777215, 0},
                                  {123, 456, -789}, {-5, 77, 900000}, {1, 1, 1}};
    for (const auto& c : coords) text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
    text += "0x9F0A 3 0 1 2\n0x3101 4 2 3 4 5\n12 5 5 4 3 2 1\n";
    OBJECT* a = load(text);
    ASSERT_NE(a, nullptr);
    const std::string saved = world_test::written([&](std::FILE* f) { save_plg(a, f); });
    OBJECT* b = load(saved);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, a->name);
    ASSERT_EQ(b->nverts, a->nverts);
    ASSERT_EQ(b->npolys, a->npolys);
    for (int i = 0; i < a->nverts; ++i) {
        // Compared with the table and not with a, so that an error made alike in both loads would
        // show.
        EXPECT_EQ(b->verts[i].ox, coords[i][0]);
        EXPECT_EQ(b->verts[i].oy, coords[i][1]);
        EXPECT_EQ(b->verts[i].oz, coords[i][2]);
    }
    for (int i = 0; i < a->npolys; ++i) {
        // Bit 15 is lost in saving: 0x9F0A comes back as 0x1F0A.
        EXPECT_EQ(b->polys[i].color, a->polys[i].color & 0x7FFF);
        ASSERT_EQ(b->polys[i].npoints, a->polys[i].npoints);
        // The two objects have separate vertex arrays, so the points are compared as indices, the
        // distance from the start of each array.
        for (int k = 0; k < a->polys[i].npoints; ++k)
            EXPECT_EQ(b->polys[i].points[k] - b->verts, a->polys[i].points[k] - a->verts);
    }
    // Saving b gives the same text again, because the marks were already gone from the first one.
    EXPECT_EQ(saved, world_test::written([&](std::FILE* f) { save_plg(b, f); }));
}

TEST_F(Plg, StripCommentCutsInOrder)
{
    // strip_comment cuts in place, so it needs a writable array and not a string literal. The
    // earliest mark of either kind decides: the first text is cut at the # and the second at the
    // asterisk. The blank before the mark stays.
    char a[] = "12 # x * y\nz";
    strip_comment(a);
    EXPECT_STREQ(a, "12 ");
    char b[] = "a*b#c";
    strip_comment(b);
    EXPECT_STREQ(b, "a");
}

}  // namespace

namespace {

// Line ends of any system and a byte-order mark read alike: the same
// triangle each time.
TEST_F(Plg, LineEndsAndByteOrderMarksReadAlike)
{
    // The rows cover CR alone, CR LF, a mark at the start, a mark before a comment with no line
    // end after the last polygon, and a mark in the middle of a line. In that last row the digit
    // is written as an escape, because a plain 0 after \xBF would be read as part of the
    // hexadecimal escape.
    const char* const texts[] = {
        "tri 3 1\r0 0 0\r100 0 0\r0 100 0\r0x0F0A 3 0 1 2\r",
        "tri 3 1\r\n0 0 0\r\n100 0 0\r\n0 100 0\r\n0x0F0A 3 0 1 2\r\n",
        "\xEF\xBB\xBFtri 3 1\n0 0 0\n100 0 0\n0 100 0\n0x0F0A 3 0 1 2\n",
        "\xEF\xBB\xBF# made by hand\rtri 3 1\r0 0 0\r100 0 0\r0 100 0\r0x0F0A 3 0 1 2",
        "tri 3 1\n0 0 0\n100 \xEF\xBB\xBF\x30 0\n0 100 0\n0x0F0A 3 0 1 2\n",  // \x30: the digit 0
    };
    for (const char* text : texts) {
        OBJECT* o = load(text);
        ASSERT_NE(o, nullptr) << text;
        EXPECT_EQ(load_err, 0);
        EXPECT_STREQ(o->name, "tri");
        ASSERT_EQ(o->nverts, 3);
        EXPECT_EQ(o->verts[1].x, 100);
        ASSERT_EQ(o->npolys, 1);
        EXPECT_EQ(o->polys[0].npoints, 3);
    }
}

// A failed load is said with the file's name, the line and the reason.
TEST_F(Plg, AFailedLoadNamesTheFileTheLineAndTheReason)
{
    SKIP_UNLESS_STDERR_CAN_BE_CAPTURED();
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"good 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n# next\nbad 3 1\n0 0 0\n1 *2 3\n",
         "Load error: -5 in 'w.plg' line 9: a vertex needs three numbers\n"},
        {"t 3 1\r0 0 0\r1 0 0\r", "Load error: -4 in 'w.plg' line 4: the file ends inside the vertex list\n"},
        {"t 3 1\n0 0 0\n1 0 0\n0 1 0\n7 3 0 1 5", "Load error: -10 in 'w.plg' line 5: a vertex number outside the object's vertices\n"},
    };
    for (const auto& c : cases) {
        std::FILE* f = text_file(c.text);
        // The name must be set before the failing load, since the message quotes it. Each case
        // numbers its lines from 1 again.
        set_loadplg_source("w.plg");
        while (OBJECT* o = load_plg(f)) loaded.push_back(o);
        std::fclose(f);
        ::testing::internal::CaptureStderr();
        // The stream is closed by now, so the message comes from what the loader remembered at the
        // failure.
        say_load_error();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.text;
    }
}

}  // namespace
