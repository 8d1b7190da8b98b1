// The programs on a real terminal (a pseudo-terminal): stopped with Ctrl+Z
// from an interactive shell and brought back with fg, single key presses
// work again; ended by a signal, the terminal is as it was before.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run.h"

namespace {

using e2e::Pty;

const std::vector<std::string> demo_env = {
    "DESKVR_VIDEO=headless", "DESKVR_LPT1=none", "DESKVR_GLOVE=still", "DESKVR_TIMEOUT=60",
    "PATH=/usr/bin:/bin",    "TERM=dumb",        "PS1=$ ",             "HOME=/tmp",
    "XDG_CONFIG_HOME=/nonexistent/deskvr-test",  // no settings file of anyone's
};

bool same(const struct termios& a, const struct termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The program in front quits on q and y typed as single keys (no Enter),
// leaves the terminal as the shell had it and ends with status 0; then the
// shell ends.
void quit_with_single_keys(Pty& pty, const struct termios& shell)
{
    const size_t before_quit = pty.seen.size();
    pty.type("q");
    pty.type("y");
    ASSERT_TRUE(pty.until_seen("$ ", before_quit)) << "demo did not quit on q, y:\n" << pty.seen;
    EXPECT_TRUE(same(pty.attributes(), shell));
    pty.type("echo status:$?\n");
    EXPECT_TRUE(pty.until_seen("status:0")) << pty.seen;
    pty.type("exit\n");
    const int status = pty.finish();
    EXPECT_TRUE(WIFEXITED(status)) << pty.seen;
}

// What the user types at the shell's prompt after Ctrl+Z before the
// program is back in front: fg alone, or bg first (in the background the
// program stops again when it reads the terminal).
class Terminal : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Terminal, CtrlZAndFgFromAnInteractiveShellThenSingleKeysQuit)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const std::string dir = e2e::copy_of_worlds("term-jobs");
    pty.spawn({"/bin/sh", "-i"}, demo_env, dir);
    ASSERT_TRUE(pty.until_seen("$ ")) << pty.seen;
    const struct termios shell = pty.attributes();

    pty.type(e2e::program("demo/demo") + " cube.plg\n");
    ASSERT_TRUE(pty.until([&] { return pty.raw(); })) << "demo never set raw keys:\n" << pty.seen;

    const size_t before_stop = pty.seen.size();
    pty.type("\x1a");  // Ctrl+Z: the terminal stops the job
    ASSERT_TRUE(pty.until_seen("$ ", before_stop)) << "no prompt after Ctrl+Z:\n" << pty.seen;
    EXPECT_TRUE(same(pty.attributes(), shell)) << "the stopped program left the terminal raw";
    for (const std::string& command : GetParam()) {
        if (command == "fg") break;
        const size_t before = pty.seen.size();
        pty.type(command + "\n");
        ASSERT_TRUE(pty.until_seen("$ ", before)) << pty.seen;
        EXPECT_TRUE(same(pty.attributes(), shell)) << "after " << command;
    }

    pty.type("fg\n");
    ASSERT_TRUE(pty.until([&] { return pty.raw(); })) << "raw keys not set up again after fg:\n" << pty.seen;

    quit_with_single_keys(pty, shell);
}

INSTANTIATE_TEST_SUITE_P(Jobs, Terminal,
                         ::testing::Values(std::vector<std::string>{"fg"}, std::vector<std::string>{"bg", "fg"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                             std::string name;
                             for (const std::string& c : info.param) name += (name.empty() ? "" : "_") + c;
                             return name;
                         });

// Started as a background job, the program leaves the terminal alone; brought
// to the front with fg, it takes it: single keys work.
TEST(TerminalJobs, StartedInTheBackgroundTakesTheTerminalAtFg)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const std::string dir = e2e::copy_of_worlds("term-background");
    pty.spawn({"/bin/sh", "-i"}, demo_env, dir);
    ASSERT_TRUE(pty.until_seen("$ ")) << pty.seen;
    const struct termios shell = pty.attributes();

    const size_t before_start = pty.seen.size();
    pty.type(e2e::program("demo/demo") + " cube.plg &\n");
    ASSERT_TRUE(pty.until_seen("$ ", before_start)) << pty.seen;
    usleep(300000);
    EXPECT_TRUE(same(pty.attributes(), shell)) << "a background job changed the terminal";

    pty.type("fg\n");
    ASSERT_TRUE(pty.until([&] { return pty.raw(); })) << "raw keys not set up at fg:\n" << pty.seen;
    quit_with_single_keys(pty, shell);
}

class EndedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(EndedBySignal, LeavesTheTerminalAsItWasBefore)
{
    const int sig = GetParam();
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const struct termios before = pty.attributes();
    const std::string dir = e2e::copy_of_worlds("term-signal");
    e2e::write_file(dir + "/script.txt", "wait 600000\n");
    std::vector<std::string> env = demo_env;
    env.push_back("DESKVR_SCRIPT=script.txt");
    pty.spawn({e2e::program("demo/demo"), "cube.plg"}, env, dir);
    ASSERT_TRUE(pty.until([&] { return pty.raw(); })) << pty.seen;
    kill(pty.pid(), sig);
    const int status = pty.finish();
    // Asked to end (terminate, hang up, interrupt), the program ends through
    // its exit handlers with 128 + the signal; others end it by the signal.
    const bool asked = sig == SIGTERM || sig == SIGHUP || sig == SIGINT;
    if (asked) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << "status " << status << "\n" << pty.seen;
    else EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status << "\n" << pty.seen;
    EXPECT_TRUE(same(pty.attributes(), before)) << strsignal(sig);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGXFSZ, SIGALRM, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// Busy for seconds without touching the machine (reading a world as large
// as a reader takes), the program still ends within a second of being
// asked, restored, with the status of an orderly end.
class EndedWhileBusy : public ::testing::TestWithParam<int> {};

TEST_P(EndedWhileBusy, WithinASecondAndRestored)
{
    const int sig = GetParam();
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const struct termios before = pty.attributes();
    const std::string dir = e2e::copy_of_worlds("term-busy");
    const std::string object = "o 3 1\n0 0 0\n100 0 0\n0 100 0\n0x1F0A 3 0 1 2\n";
    std::string world;
    while (world.size() + object.size() <= (16u << 20)) world += object;
    e2e::write_file(dir + "/big.plg", world);
    pty.spawn({e2e::program("demo/demo"), "big.plg"}, demo_env, dir);
    ASSERT_TRUE(pty.until([&] { return pty.raw(); })) << pty.seen;
    usleep(300000);
    int status = 0;
    ASSERT_EQ(waitpid(pty.pid(), &status, WNOHANG), 0) << "ended before it was asked:\n" << pty.seen;
    const auto asked = std::chrono::steady_clock::now();
    kill(pty.pid(), sig);
    status = pty.finish();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, std::chrono::seconds(1)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << "status " << status << "\n" << pty.seen;
    EXPECT_TRUE(same(pty.attributes(), before)) << strsignal(sig);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedWhileBusy, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
