// The run-time's safe save: the target is replaced only by complete new
// content, links, mode and owner survive, and nothing is left beside it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "pc/savefile.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a directory of its own, saves through pc::save_start, save_stream and
// save_finish, and then looks at what is on disk. The save helper runs those three calls in order,
// and read and info fetch content and file status afterwards. Comparing names() with the exact
// expected set is what shows that no temporary file stays behind. Inode numbers tell a file
// written in place from one that was replaced.
class Save : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps runs at the same time apart, and the test name keeps tests apart.
        // Anything left under the same name is removed before use.
        dir = fs::temp_directory_path() /
              ("save-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    static void write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Lists the top level only, so files inside a subdirectory do not appear. A set makes the
    // directory's order irrelevant.
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    // Saves `text` to `name`; `keep` false abandons the save half-way.
    static bool save(const std::string& p, const std::string& text, bool keep = true)
    {
        pc::SaveFile* s = pc::save_start(p.c_str(), false);
        if (!s) return false;
        // The result of the write is not looked at here, so a failed write can reach the caller
        // only through save_finish.
        std::fputs(text.c_str(), pc::save_stream(s));
        return pc::save_finish(s, keep);
    }
    // With `follow` false the link itself is described, not the file it points to.
    static struct stat info(const std::string& p, bool follow = true)
    {
        struct stat st {};
        EXPECT_EQ(follow ? stat(p.c_str(), &st) : lstat(p.c_str(), &st), 0) << p;
        return st;
    }

    fs::path dir;
};

TEST_F(Save, NewFileGetsTheUsualModeAndNothingIsLeftBeside)
{
    // With this mask a new file's usual 0666 becomes 0640. The old mask is put back before the
    // checks, so a failing one cannot leave it changed.
    const mode_t mask = umask(027);
    EXPECT_TRUE(save(path("new.plg"), "new\n"));
    umask(mask);
    EXPECT_EQ(read(path("new.plg")), "new\n");
    EXPECT_EQ(info(path("new.plg")).st_mode & 07777, 0640u);
    EXPECT_EQ(names(), std::set<std::string>{"new.plg"});
}

TEST_F(Save, AnAbandonedSaveLeavesTheOldFileExactlyAsItWas)
{
    write(path("old.plg"), "old content\n");
    // The same inode afterwards shows that the old file was never swapped for a copy with equal
    // content.
    const ino_t inode = info(path("old.plg")).st_ino;
    EXPECT_FALSE(save(path("old.plg"), "half of the new", false));
    EXPECT_EQ(read(path("old.plg")), "old content\n");
    EXPECT_EQ(info(path("old.plg")).st_ino, inode);
    EXPECT_EQ(names(), std::set<std::string>{"old.plg"});
}

TEST_F(Save, ModeIsKept)
{
    for (const mode_t mode : {0600u, 0640u, 0755u}) {
        write(path("m.plg"), "old\n");
        // chmod sets the bits exactly, whatever the umask, so 0755 is a real test of a mode that
        // new files do not get.
        chmod(path("m.plg").c_str(), mode);
        EXPECT_TRUE(save(path("m.plg"), "new\n")) << std::oct << mode;
        EXPECT_EQ(info(path("m.plg")).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read(path("m.plg")), "new\n");
    }
}

TEST_F(Save, OwnerIsKeptWhereTheSystemAllows)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    write(path("o.plg"), "old\n");
    ASSERT_EQ(chown(path("o.plg").c_str(), 1234, 2345), 0);
    // Set after chown, because changing the owner can clear the set-group-ID bit that this mode
    // includes.
    chmod(path("o.plg").c_str(), 02640);
    EXPECT_TRUE(save(path("o.plg"), "new\n"));
    const struct stat st = info(path("o.plg"));
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
}

TEST_F(Save, ASymlinkIsFollowedAndStays)
{
    fs::create_directories(dir / "real");
    write(path("real/world.plg"), "old\n");
    chmod(path("real/world.plg").c_str(), 0600);
    // The link's target is relative to the link's own directory, not to the working directory, so
    // the save has to resolve it from there.
    fs::create_symlink("real/world.plg", dir / "link.plg");
    EXPECT_TRUE(save(path("link.plg"), "new\n"));
    EXPECT_TRUE(S_ISLNK(info(path("link.plg"), false).st_mode));
    EXPECT_EQ(fs::read_symlink(dir / "link.plg"), "real/world.plg");
    EXPECT_EQ(read(path("real/world.plg")), "new\n");
    EXPECT_EQ(info(path("real/world.plg")).st_mode & 07777, 0600u);
    EXPECT_EQ(names(), (std::set<std::string>{"link.plg", "real"}));
    EXPECT_EQ(fs::directory_iterator(dir / "real")->path().filename(), "world.plg");
}

TEST_F(Save, ADanglingSymlinkCreatesItsTarget)
{
    fs::create_symlink("made.plg", dir / "link.plg");
    EXPECT_TRUE(save(path("link.plg"), "new\n"));
    EXPECT_TRUE(S_ISLNK(info(path("link.plg"), false).st_mode));
    EXPECT_EQ(read(path("made.plg")), "new\n");
}

TEST_F(Save, AHardLinkedTargetIsWrittenInPlaceForEveryName)
{
    // The old text is longer on purpose: writing in place without cutting the file would leave its
    // tail after the new content.
    write(path("a.plg"), "a much longer old content than the new one\n");
    fs::create_hard_link(dir / "a.plg", dir / "b.plg");
    // Replacing a.plg with a new file would leave b.plg on the old inode with the old text, so
    // inode and link count must both stay.
    const ino_t inode = info(path("a.plg")).st_ino;
    EXPECT_TRUE(save(path("a.plg"), "new\n"));
    EXPECT_EQ(read(path("a.plg")), "new\n");
    EXPECT_EQ(read(path("b.plg")), "new\n");
    EXPECT_EQ(info(path("a.plg")).st_ino, inode);
    EXPECT_EQ(info(path("a.plg")).st_nlink, 2u);
    EXPECT_EQ(names(), (std::set<std::string>{"a.plg", "b.plg"}));
}

TEST_F(Save, StaleTemporariesDoNotBlockASave)
{
    write(path("w.plg"), "old\n");
    std::set<std::string> expected{"w.plg"};
    // These names look like temporaries a save might pick. They are in the expected set too, so a
    // save may neither fail on them nor overwrite or remove them by name.
    for (const char* stale : {"w.plg~0", "w.plg~1", "w.plg~5", "w.plg~9", "w.plg~XXXXXX", "w.plg~aaaaaa"}) {
        write(path(stale), "stale\n");
        expected.insert(stale);
    }
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(save(path("w.plg"), "new " + std::to_string(i) + "\n")) << i;
    EXPECT_EQ(read(path("w.plg")), "new 11\n");
    EXPECT_EQ(names(), expected);
}

TEST_F(Save, TargetsThatCannotBeReplacedAreRefused)
{
    fs::create_directories(dir / "adir");
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    // A directory, a link that only leads round in a circle, and a file whose directory does not
    // exist.
    for (const char* name : {"adir", "loop1", "nodir/x.plg"})
        EXPECT_EQ(pc::save_start(path(name).c_str(), false), nullptr) << name;
    EXPECT_EQ(pc::save_start("/dev/null", false), nullptr);
    EXPECT_EQ(names(), (std::set<std::string>{"adir", "loop1", "loop2"}));
}

// A write past the file-size limit is an error of the save, not the end of
// the program: the limit is set in a child process.
TEST_F(Save, TheFileSizeLimitFailsTheSaveAndKeepsTheOldFile)
{
    write(path("big.plg"), "old\n");
    // A lowered hard limit cannot be raised again without privilege, so it must not touch the test
    // process itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit lim {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        // 100000 bytes against a limit of 4096, so the content cannot fit.
        const bool saved = save(path("big.plg"), std::string(100000, 'x'));
        // _exit ends the child without running the test program's own exit handling a second time.
        // Status 0 means the save reported failure, as wanted.
        _exit(saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // By default the system ends a process that writes past this limit with a signal, and then
    // there would be no exit status to read.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save claimed success";
    EXPECT_EQ(read(path("big.plg")), "old\n");
    EXPECT_EQ(names(), std::set<std::string>{"big.plg"});
}

}  // namespace
