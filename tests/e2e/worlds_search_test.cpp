// The files a program opens by name are found beyond the current folder:
// in DESKVR_WORLDS, in the installed worlds beside the program, and in the
// source tree's worlds/ for a program run in its build tree; the current
// folder comes first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run.h"

namespace fs = std::filesystem;

namespace {

struct Where {
    const char* name;
    // Makes the folder to run in, and says which program to run and what
    // DESKVR_WORLDS is ("" for unset).
    void (*make)(const std::string& dir, std::string* program, std::string* worlds);
    bool found;
};

void PrintTo(const Where& w, std::ostream* os) { *os << w.name; }

// The tour of the village as the README runs it, its snapshot in `dir`.
e2e::RunResult tour(const std::string& dir, const std::string& program, const std::string& worlds)
{
    e2e::RunOptions o;
    o.cwd = dir;
    std::string script = e2e::read_file(e2e::source_dir() + "/worlds/tour.txt");
    o.script = script.replace(script.find("snap tour.png"), 13, "snap " + dir + "/tour.png");
    o.env = {{"DESKVR_WORLDS", worlds}};
    return e2e::run(program, {"-i", "village.fig"}, o);
}

class WorldsSearch : public ::testing::TestWithParam<Where> {};

TEST_P(WorldsSearch, FindsTheVillageAndTheHandAsInWorlds)
{
    const std::string reference_dir = e2e::copy_of_worlds("search-reference");
    const e2e::RunResult reference = tour(reference_dir, e2e::program("demo/demo"), "none");
    ASSERT_EQ(reference.status, 0) << reference.err;

    const Where w = GetParam();
    const std::string dir = e2e::fresh_dir(std::string("search-") + w.name);
    std::string program = e2e::program("demo/demo"), worlds;
    w.make(dir, &program, &worlds);
    const e2e::RunResult r = tour(dir, program, worlds);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Could not open 'hand.fig'") == std::string::npos, w.found) << r.err;
    EXPECT_EQ(r.err.find("Could not open 'village.fig'") == std::string::npos, w.found) << r.err;
    if (w.found) {
        EXPECT_EQ(e2e::read_file(dir + "/tour.png"), e2e::read_file(reference_dir + "/tour.png"))
            << "the same picture as in worlds/";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, WorldsSearch,
    ::testing::Values(
        Where{"worlds_setting",
              [](const std::string& dir, std::string*, std::string* worlds) {
                  *worlds = dir + "/nothing-here:" + e2e::copy_of_worlds("search-setting");
              },
              true},
        Where{"none", [](const std::string&, std::string*, std::string* worlds) { *worlds = "none"; }, false},
        Where{"source_tree_for_a_build_run_in_place", [](const std::string&, std::string*, std::string*) {}, true},
        Where{"installed_beside_the_program",
              [](const std::string& dir, std::string* program, std::string*) {
                  // PREFIX/bin/demo with PREFIX/share/deskvr/worlds, outside the build tree.
                  const std::string prefix = dir + "/prefix";
                  fs::create_directories(prefix + "/bin");
                  fs::create_directories(prefix + "/share/deskvr");
                  fs::copy_file(*program, prefix + "/bin/demo");
                  fs::rename(e2e::copy_of_worlds("search-installed"), prefix + "/share/deskvr/worlds");
                  *program = prefix + "/bin/demo";
              },
              true}),
    [](const ::testing::TestParamInfo<Where>& info) { return std::string(info.param.name); });

// The current folder comes before the search folders.
TEST(WorldsSearchOrder, TheCurrentFolderComesFirst)
{
    const std::string dir = e2e::fresh_dir("search-first");
    // Here a hand of a single cube; in the search folder the real one.
    e2e::write_file(dir + "/hand.fig", "{\nname = palm;\npos = 0,0,0;\nplgfile = cube.plg;\n}\n");
    e2e::RunOptions o;
    o.cwd = dir;
    o.env = {{"DESKVR_WORLDS", e2e::copy_of_worlds("search-first-worlds")}};
    o.script = "wait 300\nsnap " + dir + "/here.png\nkey q\nkey y\n";
    const e2e::RunResult here = e2e::run(e2e::program("demo/demo"), {"-i", "cube.plg"}, o);
    ASSERT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(here.err.find("hand.fig"), std::string::npos) << here.err;
    fs::remove(dir + "/hand.fig");
    o.script = "wait 300\nsnap " + dir + "/there.png\nkey q\nkey y\n";
    const e2e::RunResult there = e2e::run(e2e::program("demo/demo"), {"-i", "cube.plg"}, o);
    ASSERT_EQ(there.status, 0) << there.err;
    EXPECT_NE(e2e::read_file(dir + "/here.png"), e2e::read_file(dir + "/there.png"))
        << "the current folder's hand.fig was not the one read";
}

}  // namespace
