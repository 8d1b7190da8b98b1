// The run-time's safe save: the target is replaced only by complete new
// content, links, mode and owner survive, and nothing is left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

class Save : public FileFixture {
protected:
    // With follow off, lstat describes a symlink itself instead of the file it leads to.
    static struct stat info(const std::string& p, bool follow = true)
    {
        struct stat st {};
        EXPECT_EQ(follow ? stat(p.c_str(), &st) : lstat(p.c_str(), &st), 0) << p;
        return st;
    }

};

TEST_F(Save, NewFileGetsTheUsualModeAndNothingIsLeftBeside)
{
    // The usual 0666 less 027 gives the 0640 expected below. The mask belongs to the whole
    // process, so it is put back right after the save.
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
    // A replacement with the same text would pass a comparison of content, but it would have
    // another inode number.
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
        chmod(path("m.plg").c_str(), mode);
        EXPECT_TRUE(save(path("m.plg"), "new\n")) << std::oct << mode;
        EXPECT_EQ(info(path("m.plg")).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read(path("m.plg")), "new\n");
    }
}

TEST_F(Save, OwnerIsKeptWhereTheSystemAllows)
{
    // An unprivileged process may not give a file to another user, so the setup itself would fail.
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    write(path("o.plg"), "old\n");
    ASSERT_EQ(chown(path("o.plg").c_str(), 1234, 2345), 0);
    // The mode is set after the owner, because a change of owner may clear the set-id bits.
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
    // The link's text is relative to the directory holding the link, so the save has to resolve it
    // from there and not from the working directory.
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
    // The old text is longer than the new one, so a save that writes in place without cutting the
    // file would leave a visible tail. Renaming a new file over a.plg would instead leave b.plg
    // with the old text, which is why the inode must stay.
    write(path("a.plg"), "a much longer old content than the new one\n");
    fs::create_hard_link(dir / "a.plg", dir / "b.plg");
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
    // These files look like temporaries of the same target. The save has to get past them, and
    // since they also go into `expected`, it must not delete or reuse them.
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
    // The three names stand for a directory, a pair of symlinks pointing at each other, and a file
    // whose parent directory does not exist. Each has to be refused at the start, before anything
    // is written.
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
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The 100000 bytes go well past the limit of 4096. By default the system ends a process
        // that does this with SIGXFSZ, so a normal exit shows that the save got a write error
        // instead.
        struct rlimit lim {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        const bool saved = save(path("big.plg"), std::string(100000, 'x'));
        // _exit keeps the child from running the test program's exit handlers or flushing its
        // copied buffers. The code is 0 when the save failed, which is the wanted outcome.
        _exit(saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save claimed success";
    EXPECT_EQ(read(path("big.plg")), "old\n");
    EXPECT_EQ(names(), std::set<std::string>{"big.plg"});
}


// Runs a save of `text` to `p` in a child process; its id.
pid_t save_in_child(const std::string& p, const std::string& text)
{
    const pid_t child = fork();
    if (child == 0) {
        pc::SaveFile* s = pc::save_start(p.c_str(), true);
        // The finish is reached only when the stream took every byte, and a start that was refused
        // makes the child exit with 1.
        const bool ok = s && std::fwrite(text.data(), 1, text.size(), pc::save_stream(s)) == text.size() &&
                        pc::save_finish(s, true);
        _exit(ok ? 0 : 1);
    }
    return child;
}

// Waits until no save of `p` holds its lock any more (also the copy that
// outlives a killed program).
void wait_for_saves_of(const std::string& p)
{
    // A lock needs only an open descriptor, so reading access is enough. The flock call blocks
    // until the other holders are gone, and closing gives the lock up again.
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << p;
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    close(fd);
}

TEST_F(Save, TwoProgramsSavingOneHardLinkedFileEachSaveWhole)
{
    // Different letters and lengths make any mixture recognisable. The shorter text written over
    // the longer without a cut would be 120000 b's followed by 180000 a's.
    const std::string first(300000, 'a'), second(120000, 'b');
    for (int round = 0; round < 12; ++round) {
        write(path("a.plg"), "old\n");
        fs::create_hard_link(dir / "a.plg", dir / "b.plg");
        // The children reach the same file through different names, so they can keep out of each
        // other's way only by something tied to the file and not to its name.
        const pid_t one = save_in_child(path("a.plg"), first);
        const pid_t two = save_in_child(path("b.plg"), second);
        for (const pid_t child : {one, two}) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        const std::string end = read(path("a.plg"));
        EXPECT_TRUE(end == first || end == second) << "round " << round << ": " << end.size() << " bytes";
        EXPECT_EQ(read(path("b.plg")), end) << "round " << round;
        EXPECT_EQ(names(), (std::set<std::string>{"a.plg", "b.plg"})) << "round " << round;
        // Both names go, since creating the hard link in the next round would fail on an existing
        // b.plg.
        fs::remove(dir / "a.plg");
        fs::remove(dir / "b.plg");
    }
}

// A program killed at any moment of a hard-linked save leaves the target
// with the old or the new content; where the new content is anywhere else,
// the next load says where.
TEST_F(Save, KilledDuringAHardLinkedSaveTheTargetIsOldOrNew)
{
    const std::string old_text(1 << 20, 'o');
    std::string new_text(3 << 20, 'n');
    new_text.back() = '\n';
    write(path("t.plg"), old_text);
    fs::create_hard_link(dir / "t.plg", dir / "u.plg");
    // Times one undisturbed save, to spread the kills below over its whole length on a machine of
    // any speed.
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    const pid_t timed = save_in_child(path("t.plg"), new_text);
    ASSERT_EQ(waitpid(timed, &status, 0), timed);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(read(path("t.plg")), new_text);

    // The fixed seed repeats the same draws, but the moments of the kills still scale with the
    // measured time.
    std::mt19937 pick(2024);
    int old_seen = 0, new_seen = 0, told = 0;
    for (int round = 0; round < 50; ++round) {
        write(path("t.plg"), old_text);  // in place: both names keep seeing it
        const pid_t child = save_in_child(path("t.plg"), new_text);
        // Picks a moment from 0 to 1.2 times the measured time, so some kills come after the save
        // has finished. With 10000 microseconds measured, the range is 0 to 12000.
        const long at = static_cast<long>(pick() % static_cast<unsigned>(took.count() * 12 / 10 + 1));
        // Splits microseconds into seconds and nanoseconds: 1250000 becomes 1 s and 250000000 ns.
        const timespec pause{at / 1000000, (at % 1000000) * 1000};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Reaping the child is not enough, because a copy still running would change the target
        // during the reads below.
        wait_for_saves_of(path("t.plg"));
        const std::string end = read(path("t.plg"));
        ASSERT_TRUE(end == old_text || end == new_text) << "round " << round << ": a mix of " << end.size() << " bytes";
        ASSERT_EQ(read(path("u.plg")), end);
        (end == new_text ? new_seen : old_seen)++;
        // A file with ~new~ in its name must hold the complete new text, and opening the target
        // has to name that file on stderr. It is removed here, so the save below starts without
        // it.
        for (const std::string& name : names()) {
            if (name.find("~new~") == std::string::npos) continue;
            EXPECT_EQ(read(path(name)), new_text) << name;
            ::testing::internal::CaptureStderr();
            std::FILE* f = pc::open_read(path("t.plg").c_str(), true);
            const std::string said = ::testing::internal::GetCapturedStderr();
            if (f) std::fclose(f);
            EXPECT_NE(said.find(name), std::string::npos) << said;
            ++told;
            fs::remove(dir / name);
        }
        // The next save clears what the killed one left unfinished.
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(save(path("t.plg"), "after\n"));
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(names(), (std::set<std::string>{"t.plg", "u.plg"})) << "round " << round;
    }
    // The counts depend on timing, so they are printed for information and not checked.
    std::printf("old %d, new %d, complete copies named %d of 50\n", old_seen, new_seen, told);
}

// What a reader must never wait for or take in without end.
TEST_F(Save, OpenForReadingRefusesWhatIsNoRegularFile)
{
    ASSERT_EQ(mkfifo(path("fifo.plg").c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends. The time
    // limit below catches a check made only after such a wait.
    for (const char* name : {"fifo.plg", "/dev/zero", "/dev/null"}) {
        const std::string p = name[0] == '/' ? name : path(name);
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pc::open_read(p.c_str(), false, &why), nullptr) << p;
        EXPECT_EQ(why, "not a regular file") << p;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << p;
    }
}

// A file that grows while it is read ends at the limit.
TEST_F(Save, ReadingEndsAtTheLimitWhenTheFileGrows)
{
    write(path("g.plg"), "abc");
    std::FILE* f = pc::open_read(path("g.plg").c_str(), false, nullptr, 10);
    ASSERT_NE(f, nullptr);
    // The file had 3 bytes when it was opened with a limit of 10 and now has 100. The stream must
    // therefore count what it hands out, as the size seen at opening says nothing about the
    // growth.
    write(path("g.plg"), std::string(100, 'x'));
    size_t n = 0;
    while (std::fgetc(f) != EOF) ++n;
    std::fclose(f);
    EXPECT_EQ(n, 10u);
}

}  // namespace
