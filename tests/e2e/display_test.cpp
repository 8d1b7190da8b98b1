// A display that is named but cannot be opened: the program says so in one
// line and runs headless, however the display fails.
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/linux/display.h"
#include "run.h"

namespace {

// An X display whose socket takes connections and never answers them, as
// a hung or stale server does.
class SilentDisplay {
public:
    SilentDisplay()
    {
        for (int n = 4000 + getpid() % 1000; n < 6000 && fd_ < 0; ++n) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            if (access(path.c_str(), F_OK) == 0) continue;
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            struct sockaddr_un a {};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 8) == 0) {
                fd_ = fd;
                path_ = path;
                display_ = ":" + std::to_string(n);
            } else {
                close(fd);
            }
        }
    }
    ~SilentDisplay()
    {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    const std::string& display() const { return display_; }

private:
    int fd_ = -1;
    std::string path_, display_;
};

struct Case {
    const char* name;
    bool silent;          // a server that takes the connection and says nothing
    const char* because;  // in the one-line note
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UnopenableDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(UnopenableDisplay, IsReportedInOneLineAndTheProgramRunsHeadless)
{
    SilentDisplay silent;
    std::string display = ":5999";  // nothing listens there
    if (GetParam().silent) {
        if (silent.display().empty()) GTEST_SKIP() << "no free X socket name in /tmp/.X11-unix";
        display = silent.display();
    } else if (access("/tmp/.X11-unix/X5999", F_OK) == 0) {
        GTEST_SKIP() << "display :5999 exists here";
    }
    e2e::RunOptions o;
    o.env = {{"DESKVR_VIDEO", ""}, {"DISPLAY", display}};
    o.script = "key q\nkey y\n";
    const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), {"-x"}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string note = "deskvr: DISPLAY='" + display + "' " + GetParam().because;
    EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; running headless\n"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Displays, UnopenableDisplay,
                         ::testing::Values(Case{"no_server", false, "cannot be opened"},
                                           Case{"silent_server", true, "does not answer within 3 s"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

#ifdef DESKVR_HAVE_SDL
// A host too busy to run the display's check at its pace: the program and
// the copy of it that opens the display share one processor with busy
// processes, and take many times the check's limit for a display that does
// not answer. The display is still taken: slow is not stuck.
TEST(DisplayCheckWindow, AnswersOnAHostTooBusyToRunTheCheckAtItsPace)
{
    if (!e2e::installed("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    e2e::VirtualX x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb did not start";
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &all)) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    std::vector<pid_t> busy;
    for (int i = 0; i < 8; ++i) {
        const pid_t p = fork();
        if (p == 0) {
            sched_setaffinity(0, sizeof one, &one);
            for (;;) std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        busy.push_back(p);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // the program inherits it
    e2e::RunOptions o;
    // (The X libraries keep some memory to the end; leaks there are not ours.)
    o.env = {{"DESKVR_VIDEO", ""}, {"DISPLAY", x.display()}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    o.script = "key q\nkey y\n";
    o.timeout_s = 300;
    const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), {"-x"}, o);
    sched_setaffinity(0, sizeof all, &all);
    for (const pid_t p : busy) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
}

// The display is opened for the check in a fresh copy of the program: a
// thread of the program busy allocating at that moment (and so holding the
// allocator's locks now and then) cannot leave the check stuck on one, as a
// forked copy of the program could be.
TEST(DisplayCheckWindow, AnswersWhileAnotherThreadAllocates)
{
    if (!e2e::installed("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    e2e::VirtualX x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb did not start";
    setenv("DISPLAY", x.display().c_str(), 1);
    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        while (!stop) {
            std::vector<std::unique_ptr<char[]>> blocks;
            for (int i = 0; i < 64; ++i) blocks.emplace_back(new char[static_cast<size_t>(32 + 48 * i)]);
        }
    });
    std::string why;
    const bool reachable = pc::display_reachable(&why);
    stop = true;
    busy.join();
    EXPECT_TRUE(reachable) << why;
}

// A display that answers is one, however long its OpenGL takes to start
// (seconds for a software one on a busy machine): only the display's own
// answer has the short limit, and the window opens.
TEST(DisplayCheckWindow, AnswersThoughItsOpenGLIsSlowToStart)
{
    if (!e2e::installed("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    e2e::VirtualX x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb did not start";
    e2e::RunOptions o;
    o.env = {{"DESKVR_VIDEO", "window"}, {"DISPLAY", x.display()}, {"SDL_OPENGL_LIBRARY", DESKVR_SLOW_GL},
             {"XDG_CONFIG_HOME", e2e::fresh_dir("slow-gl-config")}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    o.script = "key q\nkey y\n";
    const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), {"-x"}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot open a window"), std::string::npos) << r.err;
}
#endif

}  // namespace
