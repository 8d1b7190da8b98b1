// The search folders for the files a program opens by name, from the WORLDS
// setting and where the program lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/search_path.h"

namespace {

using Folders = std::vector<std::string>;

TEST(SearchPath, FoldersFromTheSettingTheInstallAndTheBuildTree)
{
    struct Case {
        Folders worlds;
        const char* program;
        Folders expected;
    };
    // The setting's folders come first, in their order, then the one that belongs to the program:
    // /opt/deskvr/bin/hand gives /opt/deskvr/share/deskvr/worlds. "/src/build-rel" begins with the
    // same characters as "/src/build" but is another folder, so the match must be by whole path
    // parts. "none" also turns off the install folder.
    const Case cases[] = {
        {{}, "/usr/bin/demo", {"/usr/share/deskvr/worlds"}},
        {{"/a", "b"}, "/opt/deskvr/bin/hand", {"/a", "b", "/opt/deskvr/share/deskvr/worlds"}},
        {{}, "/src/build/demo/demo", {"/src/worlds"}},
        {{"/a"}, "/src/build-rel/demo/demo", {"/a"}},  // another tree's build: not this source tree's
        {{"none"}, "/usr/bin/demo", {}},
        {{}, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::world_folders(c.worlds, c.program, "/src/build", "/src"), c.expected) << c.program;
}

TEST(SearchPath, OnlyAMissingRelativeNameIsLookedForInTheFolders)
{
    // This setting is shared by the whole process, so it is emptied again at the end for the tests
    // that follow.
    pc::set_search_folders({"/one", "/two"});
    struct Case {
        const char* name;
        const char* found_at;  // the one path that opens, "" for none
        const char* opened;    // what open_searched gives, "" for nothing
        std::vector<std::string> tried;
    };
    // The bare name is tried first, then each folder in order, stopping at the first that opens.
    // For the absolute name, /one/abs/hand.fig would open if it were tried, so an empty result
    // shows that it wasn't.
    const Case cases[] = {
        {"hand.fig", "/two/hand.fig", "/two/hand.fig", {"hand.fig", "/one/hand.fig", "/two/hand.fig"}},
        {"hand.fig", "hand.fig", "hand.fig", {"hand.fig"}},
        {"/abs/hand.fig", "/one/abs/hand.fig", "", {"/abs/hand.fig"}},
        {"gone.fig", "", "", {"gone.fig", "/one/gone.fig", "/two/gone.fig"}},
        {"dir.fig", "", "", {"dir.fig"}},  // there but not readable: not looked for elsewhere
    };
    for (const Case& c : cases) {
        std::vector<std::string> tried;
        std::string opened;
        std::FILE* marker = reinterpret_cast<std::FILE*>(&opened);
        std::string why;
        std::FILE* f = pc::open_searched(
            c.name,
            [&](const std::string& path, std::string* w, bool* missing) -> std::FILE* {
                tried.push_back(path);
                if (path == c.found_at) {
                    opened = path;
                    return marker;
                }
                *missing = path != "dir.fig";
                *w = *missing ? "No such file or directory" : "is a directory";
                return nullptr;
            },
            &why);
        EXPECT_EQ(f != nullptr, *c.opened != 0) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_EQ(tried, c.tried) << c.name;
        // A failed search must leave a reason in `why`.
        EXPECT_TRUE(f || !why.empty()) << c.name;
    }
    pc::set_search_folders({});
}

}  // namespace
