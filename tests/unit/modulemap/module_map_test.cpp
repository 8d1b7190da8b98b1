// The module map's check on small trees made here: a tree that keeps the map
// and the rules passes; each way of breaking them is named in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/map/module_map.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The map's text covers the forms an entry can take: a plain name such as machine, which stands
// for machine.cpp and machine.h together, a full file name (pc.h), a folder (unit/), and names in
// brackets that run on over a second line, as viewer_frame does.
const char* const good_map =
    "# The modules\n"
    "\n"
    "## demo/app — the viewer\n"
    "\n"
    "    viewer      start-up (viewer_keys: keys, viewer_frame:\n"
    "                frames)\n"
    "    userint     panels\n"
    "\n"
    "## pc — the core\n"
    "\n"
    "    pc.h        entry points\n"
    "    machine     the bus\n"
    "\n"
    "## pc/linux — the platform\n"
    "\n"
    "    host        the wait (host_sdl: the window)\n"
    "\n"
    "## tests\n"
    "\n"
    "    unit/       GoogleTest\n";

// The files of a tree that keeps the map and the rules.
std::map<std::string, std::string> good_tree()
{
    // Each file here holds something the check has to accept: unistd.h under pc/linux and
    // sys/resource.h in tests, spaces around the # of an include, pc/usage.h as an entry point
    // beside pc/pc.h, and a build-test folder that has no section in the map. viewer.cpp includes
    // userint.h, which the circle case below needs as its other half.
    return {
        {"FILES.md", good_map},
        {"demo/app/viewer.cpp",
         "#include \"demo/app/viewer.h\"\n#include <cstdio>\n#include \"pc/pc.h\"\n#include \"demo/app/userint.h\"\n"},
        {"demo/app/viewer.h", "#pragma once\n"},
        {"demo/app/viewer_keys.cpp", "#include \"pc/usage.h\"\n#include \"demo/app/viewer.h\"\n"},
        {"demo/app/viewer_frame.cpp", "  #  include <emmintrin.h>\n"},
        {"demo/app/userint.cpp", "\n"},
        {"pc/pc.h", "#pragma once\n#include <cstdint>\n"},
        {"pc/machine.cpp", "#include \"pc/machine.h\"\n#include <vector>\n"},
        {"pc/machine.h", "#pragma once\n"},
        {"pc/linux/host.cpp", "#include <unistd.h>\n#include \"pc/machine.h\"\n"},
        {"pc/linux/host_sdl.cpp", "#include <SDL2/SDL.h>\n"},
        {"tests/unit/pc/machine_test.cpp", "#include \"pc/machine.h\"\n#include <sys/resource.h>\n"},
        {"build-test/generated.cpp", "#include <unistd.h>\n"},
        {"README.md", "not a source file\n"},
    };
}

class ModuleMap : public ::testing::Test {
protected:
    void SetUp() override { root = scratch_dir("module-map"); }
    void TearDown() override { fs::remove_all(root); }

    // Writes the files under root and returns the check's lines, one for each problem found.
    std::vector<std::string> check(const std::map<std::string, std::string>& files)
    {
        // A test may call this several times, so the tree of the call before is cleared first; a
        // left-over file would add its own problem.
        fs::remove_all(root);
        for (const auto& [name, text] : files) {
            fs::create_directories((root / name).parent_path());
            // The stream is a temporary, so it is closed, and the text is on disk, before the
            // check reads the tree.
            std::ofstream(root / name) << text;
        }
        return module_map::problems(root);
    }

    fs::path root;
};

TEST_F(ModuleMap, ATreeThatKeepsTheMapAndTheRulesPasses)
{
    EXPECT_EQ(check(good_tree()), std::vector<std::string>{});
}

TEST_F(ModuleMap, EachBrokenRuleIsNamedInOneLine)
{
    // Each case changes a single file of the good tree, either a new one or a new text for one
    // that is there. The number after the file name counts lines from 1: the blank line before the
    // machine.h include makes it 2.
    const struct {
        const char* file;
        const char* text;
        const char* problem;
    } cases[] = {
        {"demo/app/status.cpp", "\n", "demo/app/status.cpp: no line in FILES.md under \"## demo/app\""},
        {"pc/linux/serial.cpp", "\n", "pc/linux/serial.cpp: no line in FILES.md under \"## pc/linux\""},
        {"hand/hand.cpp", "\n", "hand/hand.cpp: FILES.md has no section for its folder"},
        {"demo/app/userint.cpp", "\n#include \"pc/machine.h\"\n",
         "demo/app/userint.cpp:2: a program includes \"pc/machine.h\", which is not one of the PC's entry points"},
        {"demo/app/userint.cpp", "#include <SDL2/SDL.h>\n", "demo/app/userint.cpp:1: includes the system header <SDL2/SDL.h>"},
        {"pc/machine.cpp", "#include \"pc/linux/host.h\"\n",
         "pc/machine.cpp:1: the PC's core includes its platform's \"pc/linux/host.h\""},
        {"pc/machine.cpp", "#include <unistd.h>\n", "pc/machine.cpp:1: includes the system header <unistd.h>"},
        {"demo/app/userint.cpp", "#include \"demo/app/viewer.h\"\n",
         "demo/app: its modules include each other in a circle: userint -> viewer -> userint"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> tree = good_tree();
        tree[c.file] = c.text;
        // The whole list is compared, so a second complaint about the same change fails as well as
        // a missing one.
        EXPECT_EQ(check(tree), std::vector<std::string>{c.problem}) << c.file;
    }
}

TEST_F(ModuleMap, AMissingMapIsSaid)
{
    std::map<std::string, std::string> tree = good_tree();
    tree.erase("FILES.md");
    const std::vector<std::string> p = check(tree);
    // Stops here on an empty list, since front() needs an element. Only the first line is checked;
    // what may follow it without a map is left open.
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), "FILES.md: cannot be read");
}

}  // namespace
