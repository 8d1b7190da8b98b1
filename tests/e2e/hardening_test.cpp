// Bad input from outside, failed saves and odd arguments, one row each:
// every run ends in bounded time and memory, says what it could not use,
// and loses nothing that was already there.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "run.h"

namespace {

namespace fs = std::filesystem;

// Rows that expect status 0 need a script that ends the program; without one it runs until the
// watchdog stops it and the status is 124.
const std::string quit = "key q\nkey y\n";
// 2 * 2^30 = 2147483648 bytes. The ull suffix matters: the same shift on a 32-bit int would not
// fit its range.
constexpr unsigned long long two_gib = 2ull << 30;

// The copy comes without hand.fig, which nothing_beside() also leaves out of the names it expects;
// change the two together.
std::string worlds(const std::string& name)
{ return e2e::copy_of_worlds(name, {"hand.fig"}); }

// Bare names, one level deep. Folder iteration has no fixed order, so a set makes two listings
// comparable.
std::set<std::string> names(const std::string& dir)
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// stat() follows symbolic links, so this is the mode of the target. The mask drops the file type:
// 0100600 becomes 0600. If stat() fails, the failure is recorded and the zeroed struct gives 0.
mode_t mode_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

struct Row {
    // Also the end of the run folder's name and, with '-' turned into '_', the test's name, so it
    // must be unique. The test compares one name, save-past-file-size-limit, to set a limit, so
    // renaming that row needs a change there too.
    const char* name;
    const char* program;  // "demo/demo" or "hand/hand"
    // A leading '@' stands for the run's folder, which is not known when the table is written.
    std::vector<std::string> args;
    std::string script;  // empty: none
    std::vector<std::pair<std::string, std::string>> env;
    int status;                // expected exit status (124: ended by the watchdog, as without a script)
    std::string err_has;       // a line the error stream must hold ("" for none)
    // Runs after the world files are copied and before the program starts; nullptr for none. It
    // returns void, as gtest's ASSERT macros require.
    std::function<void(const std::string& dir)> prepare;
    // Runs once the program has ended, in addition to the checks of status, memory and err_has;
    // nullptr for none.
    std::function<void(const std::string& dir, const e2e::RunResult& r)> check;
};

// Differs from what a save of the cube writes, which begins "cube 8 6", so a test can tell a kept
// file from a replaced one.
const std::string old_world = "old 1 1\n0 0 0\n0x01 1 0\n";

// Makes a FIFO with no writer in the run's folder: a reader that opened it
// would wait for ever.
std::function<void(const std::string&)> fifo(const std::string& name, const std::string& figure = "")
{
    // Captured by value, because the function runs long after fifo() has returned and its
    // arguments are gone.
    return [name, figure](const std::string& dir) {
        // mkfifo() fails on a name that exists, so a file that came with the copied folder has to
        // go first; removing a missing one does no harm.
        fs::remove(dir + "/" + name);
        ASSERT_EQ(mkfifo((dir + "/" + name).c_str(), 0600), 0) << name;
        // The name is fixed: a row that passes a figure must also have part.fig among its
        // arguments.
        if (!figure.empty()) e2e::write_file(dir + "/part.fig", figure);
    };
}

// An object of `n` polygons over one triangle.
std::string object_of(const std::string& name, int n)
{
    // The header gives 3 vertices and n polygons, and each polygon line lists its 3 corners by
    // index. object_of("half", 800) loaded twice makes 1600 polygons, just over the 1500 a frame
    // draws.
    std::string text = name + " 3 " + std::to_string(n) + "\n0 0 0\n100 0 0\n0 100 0\n";
    for (int i = 0; i < n; ++i) text += "0x0F0A 3 0 1 2\n";
    return text;
}

// The files of the world folder before a run, plus `extra`.
std::function<void(const std::string&, const e2e::RunResult&)> nothing_beside(std::set<std::string> extra)
{
    // Compares for equality, so a temporary left behind fails as surely as a world file gone
    // missing.
    return [extra](const std::string& dir, const e2e::RunResult&) {
        std::set<std::string> want;
        for (const auto& e : fs::directory_iterator(e2e::source_dir() + "/worlds"))
            if (e.path().filename() != "hand.fig") want.insert(e.path().filename().string());
        // The run's script lies in the same folder under this name, so this check is for rows that
        // have a script.
        want.insert("script.txt");
        want.insert(extra.begin(), extra.end());
        EXPECT_EQ(names(dir), want);
    };
}

// Built once, at the first call, and kept to the end of the program, so the reference stays valid.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"script-dev-zero", "demo/demo", {"cube.plg"}, "", {{"DESKVR_SCRIPT", "/dev/zero"}}, 124,
         "deskvr: DESKVR_SCRIPT='/dev/zero': not a regular file; no script\n", nullptr, nullptr},
        {"script-directory", "demo/demo", {"cube.plg"}, "", {{"DESKVR_SCRIPT", "."}}, 124,
         "deskvr: DESKVR_SCRIPT='.': is a directory; no script\n", nullptr, nullptr},
        {"script-fifo", "demo/demo", {"cube.plg"}, "", {{"DESKVR_SCRIPT", "fifo"}}, 124,
         "deskvr: DESKVR_SCRIPT='fifo': not a regular file; no script\n",
         [](const std::string& dir) { ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0); }, nullptr},
        {"glove-dev-zero", "demo/demo", {"cube.plg"}, quit, {{"DESKVR_GLOVE", "file:/dev/zero"}}, 0,
         "deskvr: DESKVR_GLOVE='file:/dev/zero': not a regular file; the glove is held still\n", nullptr, nullptr},
        {"load-dev-zero", "demo/demo", {"cube.plg"}, "key l\ntype /dev/zero\nkey Enter\nkey Space\n" + quit, {}, 0,
         "Could not load file '/dev/zero': not a regular file\n",
         nullptr, nothing_beside({})},
        {"figure-dev-zero", "demo/demo", {"cube.plg"}, "key f\ntype /dev/zero\nkey Enter\nkey Space\n" + quit, {}, 0,
         "", nullptr, nothing_beside({})},
        {"plgfile-dev-zero", "demo/demo", {"zero.fig", "cube.plg"}, quit, {}, 0, "",
         [](const std::string& dir) { e2e::write_file(dir + "/zero.fig", "{ plgfile = /dev/zero; }\n"); }, nullptr},
        {"map-dev-zero", "demo/demo", {"zero.fig", "cube.plg"}, quit, {}, 0, "",
         [](const std::string& dir) {
             // The part itself is a good one, so that reading gets as far as the colour map, the
             // only bad file here.
             e2e::write_file(dir + "/zero.fig",
                             "{ plgfile = cube.plg scale 1,1,1 shift 0,0,0 sort 0 map /dev/zero; }\n");
         },
         nullptr},
        {"figure-argument-dev-zero", "demo/demo", {"/dev/zero", "cube.plg"}, quit, {}, 0,
         "Switch '/dev/zero' ignored: no such switch\n", nullptr, nullptr},
        {"long-bad-script-line", "demo/demo", {"cube.plg"},
         "dance \x1b]0;title\x07\x1b[2J" + std::string(160000, 'x') + "\n" + quit, {}, 0, "", nullptr,
         [](const std::string&, const e2e::RunResult& r) {
             // The control bytes come back as text: the one byte 0x1b of the script is reported as
             // the four characters \x1b. The line has 160020 bytes, far over the 4096 allowed.
             const std::string want =
                 "script.txt:1: line longer than 4096 bytes: 'dance \\x1b]0;title\\x07\\x1b[2Jxxx";
             EXPECT_NE(r.err.find(want), std::string::npos) << r.err.substr(0, 400);
             // The message quotes only the start of the line; quoting all of it would take more
             // than 160000 bytes.
             EXPECT_LT(r.err.size(), 2000u);
             // No raw escape byte may reach the error stream, where a terminal would obey it and
             // change its title or clear the screen.
             EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
         }},
        {"directory-as-world", "demo/demo", {"adir", "cube.plg"}, quit, {}, 0, "Could not open 'adir': is a directory\n",
         [](const std::string& dir) { fs::create_directories(dir + "/adir"); }, nullptr},
        {"save-past-file-size-limit", "demo/demo", std::vector<std::string>(40, "cube.plg"),
         "key s\ntype out.plg\nkey Enter\nsnap failed.png\nkey Space\n" + quit, {}, 0, "",
         [](const std::string& dir) { e2e::write_file(dir + "/out.plg", old_world); },
         [](const std::string& dir, const e2e::RunResult& r) {
             // The save of 40 cubes runs into the 6000-byte limit set in the test body, and the
             // old file must come through whole.
             EXPECT_EQ(e2e::read_file(dir + "/out.plg"), old_world);
             // Beyond the old file and the snapshot nothing may be new, so a half-written
             // temporary counts as a failure.
             nothing_beside({"out.plg", "failed.png"})(dir, r);
             std::string message;
             EXPECT_TRUE(e2e::matches_expected(dir + "/failed.png", "harden-save-failed", &message)) << message;
         }},
        {"stale-temporaries", "demo/demo", {"cube.plg"}, "key s\ntype out.plg\nkey Enter\n" + quit, {}, 0, "",
         [](const std::string& dir) {
             e2e::write_file(dir + "/out.plg", old_world);
             // Takes all the names from out.plg~0 to out.plg~9, so a save that wants one of them
             // finds it in use.
             for (int i = 0; i < 10; ++i) e2e::write_file(dir + "/out.plg~" + std::to_string(i), "stale");
         },
         [](const std::string& dir, const e2e::RunResult& r) {
             // rfind() with position 0 looks only at the start of the text, so this asks whether
             // the file begins with the cube's header.
             EXPECT_EQ(e2e::read_file(dir + "/out.plg").rfind("cube 8 6\n", 0), 0u);
             // The stale files belong to someone else as far as the save can tell: all ten must
             // still be there, with no eleventh beside them.
             std::set<std::string> extra{"out.plg"};
             for (int i = 0; i < 10; ++i) extra.insert("out.plg~" + std::to_string(i));
             nothing_beside(extra)(dir, r);
         }},
        {"save-through-symlink", "demo/demo", {"cube.plg"}, "key s\ntype link.plg\nkey Enter\n" + quit, {}, 0, "",
         [](const std::string& dir) {
             e2e::write_file(dir + "/real.plg", old_world);
             // Set outright, so that the mode does not depend on the umask and a new file with the
             // usual wider mode would show.
             chmod((dir + "/real.plg").c_str(), 0600);
             // The target is relative and is looked up from the link's own folder.
             fs::create_symlink("real.plg", dir + "/link.plg");
         },
         [](const std::string& dir, const e2e::RunResult& r) {
             // Looks at the link itself. A save that renamed a new file onto link.plg would have
             // put a regular file in its place.
             EXPECT_TRUE(fs::is_symlink(dir + "/link.plg"));
             EXPECT_EQ(e2e::read_file(dir + "/real.plg").rfind("cube 8 6\n", 0), 0u);
             EXPECT_EQ(mode_of(dir + "/real.plg"), 0600u);
             nothing_beside({"real.plg", "link.plg"})(dir, r);
         }},
        {"mouse-out-of-range", "demo/demo", {"cube.plg"}, "mouse 3400000 100 0\nmouse 32767 -32768 7\nmouse 32767 -32768 0\n" + quit, {}, 0,
         "deskvr: DESKVR_SCRIPT: ", nullptr,
         [](const std::string&, const e2e::RunResult& r) {
             EXPECT_NE(r.err.find("script.txt:1: want: mouse X Y BUTTONS"), std::string::npos) << r.err;
             EXPECT_EQ(r.err.find("script.txt:2:"), std::string::npos) << r.err;
             // These are the words of the undefined behaviour sanitizer, so in a build with it an
             // overflow in the mouse arithmetic fails here.
             EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
         }},
        {"glove-out-of-range", "demo/demo", {"cube.plg"}, "glove 0 0 0 0 0 256\n" + quit, {}, 0,
         "want: glove X Y Z ROT FINGERS KEYS", nullptr, nullptr},
        // Z with nothing selected, and X, end with a flush of the keyboard: q
        // must still reach the main loop.
        {"keys-after-z", "demo/demo", {"cube.plg"}, "key z\n" + quit, {}, 0, "", nullptr, nullptr},
        {"keys-after-x", "demo/demo", {"cube.plg"}, "mouse 0 0 0\nkey x\nkey Esc\n" + quit, {}, 0, "", nullptr,
         nullptr},
        {"mouse-line-in-hand", "hand/hand", {}, "mouse 10 10 1\nkey Space\nwait 200\nkey q\n", {{"DESKVR_GLOVE", "still"}},
         0, "", nullptr, nullptr},
        {"absolute-path-argument", "demo/demo", {"@/cube.plg"}, "snap abs.png\n" + quit, {}, 0, "", nullptr,
         [](const std::string& dir, const e2e::RunResult& r) {
             // '@/cube.plg' has become the full path, whose leading '/' could also begin a switch;
             // the file must win.
             EXPECT_NE(r.err.find("Reading '" + dir + "/cube.plg' as a file, not as a switch\n"), std::string::npos)
                 << r.err;
             EXPECT_EQ(r.err.find("Could not open '" + dir), std::string::npos) << r.err;
         }},
        {"ignored-switch", "demo/demo", {"-q", "cube.plg"}, quit, {}, 0, "Switch '-q' ignored: no such switch\n",
         nullptr, nullptr},
        // Pipes with no writer, wherever a file is read: said at once, never waited for.
        {"fifo-argument", "demo/demo", {"fifo.plg", "cube.plg"}, quit, {}, 0,
         "Could not open 'fifo.plg': not a regular file\n", fifo("fifo.plg"), nullptr},
        {"fifo-load", "demo/demo", {"cube.plg"}, "key l\ntype fifo.plg\nkey Enter\nkey Space\n" + quit, {}, 0,
         "Could not load file 'fifo.plg': not a regular file\n", fifo("fifo.plg"), nullptr},
        {"fifo-figure", "demo/demo", {"cube.plg"}, "key f\ntype fifo.fig\nkey Enter\nkey Space\n" + quit, {}, 0,
         "Could not load figure file 'fifo.fig': not a regular file\n", fifo("fifo.fig"), nullptr},
        {"fifo-logo", "demo/demo", {"cube.plg"}, quit, {}, 0, "Could not open 'logo.pcx': not a regular file\n",
         fifo("logo.pcx"), nullptr},
        {"fifo-hand", "demo/demo", {"cube.plg"}, quit, {}, 0, "Could not open 'hand.fig': not a regular file\n",
         fifo("hand.fig"), nullptr},
        {"fifo-part", "demo/demo", {"part.fig", "cube.plg"}, quit, {}, 0,
         "Could not open figure part 'fifo.plg': not a regular file\n", fifo("fifo.plg", "{ plgfile = fifo.plg; }\n"),
         nullptr},
        {"fifo-colour-map", "demo/demo", {"part.fig", "cube.plg"}, quit, {}, 0,
         "Could not open figure part 'fifo.map': not a regular file\n",
         fifo("fifo.map", "{ plgfile = cube.plg scale 1,1,1 shift 0,0,0 sort 0 map fifo.map; }\n"), nullptr},
        // Failed loads name the file, the line and the reason.
        {"load-bad-plg", "demo/demo", {"cube.plg"}, "key l\ntype bad.plg\nkey Enter\n" + quit, {}, 0,
         "Load error: -5 in 'bad.plg' line 3: a vertex needs three numbers\n",
         [](const std::string& dir) { e2e::write_file(dir + "/bad.plg", "bad 3 1\n0 0 0\n1 *2 3\n"); }, nullptr},
        {"missing-part", "demo/demo", {"gone.fig", "cube.plg"}, quit, {}, 0,
         "Could not open figure part 'gone.plg': No such file or directory\n",
         [](const std::string& dir) { e2e::write_file(dir + "/gone.fig", "{ plgfile = gone.plg; }\n"); }, nullptr},
        // More polygons than a frame draws: said once, however many loads.
        {"polygon-limit", "demo/demo", {"many.plg", "many.plg"}, "key l\ntype many.plg\nkey Enter\n" + quit, {}, 0,
         "Object 'many' holds 1600 polygons; a frame draws at most 1500",
         [](const std::string& dir) { e2e::write_file(dir + "/many.plg", object_of("many", 1600)); },
         [](const std::string&, const e2e::RunResult& r) {
             // The inner find gives the first note and the outer one searches from just after it,
             // so a second note fails. That there is a first one is checked through err_has.
             EXPECT_EQ(r.err.find("a frame draws", r.err.find("a frame draws") + 1), std::string::npos) << r.err;
         }},
        {"world-over-polygon-limit", "demo/demo", {"half.plg", "half.plg"}, quit, {}, 0,
         "The world holds 1600 polygons; a frame draws at most 1500, so not all of them are shown\n",
         [](const std::string& dir) { e2e::write_file(dir + "/half.plg", object_of("half", 800)); }, nullptr},
    };
    return table;
}

// gtest finds this by the type of its argument, so it must stay in the namespace of Row; failures
// then show the row's name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Hardening : public ::testing::TestWithParam<Row> {};

TEST_P(Hardening, EndsInBoundedTimeAndMemoryAndLosesNothing)
{
    const Row& row = GetParam();
    const std::string dir = worlds(std::string("harden-") + row.name);
    if (row.prepare) row.prepare(dir);
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = row.script;
    o.env = {{"DESKVR_GLOVE", "still"}};
    // Added after the still glove, so a row can name another one, as glove-dev-zero does.
    o.env.insert(o.env.end(), row.env.begin(), row.env.end());
    // Rows that expect 124 always wait out the whole limit, so theirs is short. For the others 60
    // s is only a bound, and reaching it shows as a wrong status.
    o.timeout_s = row.status == 124 ? 3 : 60;
    // A reader that never stops on endless input runs out of address space here instead of using
    // up the host's memory.
    o.address_space_limit = two_gib;
    // Made a std::string because == on two char pointers would compare addresses, not text.
    if (std::string(row.name) == "save-past-file-size-limit") o.file_size_limit = 6000;
    std::vector<std::string> args;
    // '@/cube.plg' becomes the folder plus '/cube.plg'; substr(1) drops only the '@'.
    for (std::string a : row.args) args.push_back(a[0] == '@' ? dir + a.substr(1) : a);
    const e2e::RunResult r = e2e::run(e2e::program(row.program), args, o);
    EXPECT_EQ(r.status, row.status) << r.err.substr(0, 2000);
    EXPECT_LT(r.max_rss, two_gib);
    if (!row.err_has.empty()) {
        EXPECT_NE(r.err.find(row.err_has), std::string::npos) << r.err.substr(0, 2000);
    }
    // Reached even when an expectation above has failed, since EXPECT macros do not end the test.
    if (row.check) row.check(dir, r);
}

INSTANTIATE_TEST_SUITE_P(Rows, Hardening, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             // gtest takes only letters, digits and underscores in these names:
                             // 'fifo-load' becomes 'fifo_load'.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
