// What every platform's safe save and open for reading do alike, in
// standard C++ only: this file also runs against the portable services.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "pc/readfile.h"
#include "pc/savefile.h"
#include "unit/pc/file_fixture.h"

namespace fs = std::filesystem;

namespace {

using Files = FileFixture;

TEST_F(Files, ASaveReplacesWholeAndLeavesNothingBeside)
{
    ASSERT_TRUE(save(path("w.plg"), "first\n"));
    ASSERT_TRUE(save(path("w.plg"), "second, longer\n"));
    EXPECT_EQ(read(path("w.plg")), "second, longer\n");
    EXPECT_EQ(names(), std::set<std::string>{"w.plg"});
}

TEST_F(Files, AHardLinkedTargetGetsTheNewContentUnderEveryName)
{
    write(path("a.plg"), "old content that is longer\n");
    fs::create_hard_link(dir / "a.plg", dir / "b.plg");
    ASSERT_TRUE(save(path("b.plg"), "new\n"));
    EXPECT_EQ(read(path("a.plg")), "new\n");
    EXPECT_EQ(read(path("b.plg")), "new\n");
    EXPECT_EQ(names(), (std::set<std::string>{"a.plg", "b.plg"}));
}

// A name as long as a folder entry may be still gets temporaries that fit.
TEST_F(Files, TheLongestNameCanBeSaved)
{
    for (const std::string& name : {std::string(255, 'n'), std::string(250, 'm') + ".plg",
                                    std::string(120, 'x') + std::string(40, '\xC3') + "\xA4.plg"}) {
        const std::string target = name.substr(0, 255);
        write(path(target), "old\n");
        fs::create_hard_link(dir / target, dir / "other");
        ASSERT_TRUE(save(path(target), "new\n")) << target.size();
        EXPECT_TRUE(save(path(target), "newer\n"));
        fs::remove(dir / "other");
        EXPECT_EQ(read(path(target)), "newer\n");
        EXPECT_EQ(names(), std::set<std::string>{target});
        fs::remove(dir / target);
    }
}

// What a crash left: the complete copy is named by the next save and load
// and kept; an unfinished temporary is removed by the next save, which says so.
TEST_F(Files, LeftoversOfAnInterruptedSaveAreSaid)
{
    write(path("w.plg"), "old\n");
    write(path("w.plg~new~Ab12Cd"), "complete\n");
    write(path("w.plg~part~Zz99zz"), "half");
    write(path("w.plg~other"), "not ours\n");

    ::testing::internal::CaptureStderr();
    std::FILE* f = pc::open_read(path("w.plg").c_str(), false);
    std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_NE(said.find("'" + path("w.plg~new~Ab12Cd") + "' holds the complete new content"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("part"), std::string::npos) << "a load removes nothing: " << said;

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(save(path("w.plg"), "new\n"));
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("w.plg~new~Ab12Cd"), std::string::npos) << said;
    EXPECT_NE(said.find("removed '" + path("w.plg~part~Zz99zz") + "'"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_EQ(names(), (std::set<std::string>{"w.plg", "w.plg~new~Ab12Cd", "w.plg~other"}));
}

TEST_F(Files, OnlyRegularFilesWithinTheLimitAreOpened)
{
    write(path("small.plg"), "12345678");
    fs::create_directories(dir / "folder");
    struct Case {
        const char* name;
        long limit;
        const char* why;  // null: opens
    } cases[] = {
        {"small.plg", 8, nullptr},
        {"small.plg", 7, "larger than 7 bytes"},
        {"folder", pc::read_limit, "is a directory"},
        {"missing.plg", pc::read_limit, "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string why;
        std::FILE* f = pc::open_read(path(c.name).c_str(), false, &why, c.limit);
        if (!c.why) {
            ASSERT_NE(f, nullptr) << c.name << ": " << why;
            char buf[16] = {};
            EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 8u);
            std::fclose(f);
        } else {
            EXPECT_EQ(f, nullptr) << c.name;
            EXPECT_EQ(why, c.why) << c.name;
        }
    }
}

}  // namespace
