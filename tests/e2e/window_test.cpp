// The programs in a real window on a virtual X server (Xvfb), driven as a
// user drives them: xdotool types keys and clicks, xclose asks the window to
// close as a window manager's close button does. Each program runs on a
// pseudo-terminal of its own, so that what it prints is read there and the
// terminal's modes can be compared afterwards.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/host/snapshot.h"
#include "pc/linux/png.h"
#include "run.h"

namespace {

// One program in the window, on a pseudo-terminal.
class WindowRun {
public:
    WindowRun(const std::string& display, const std::vector<std::string>& args,
              const std::vector<std::string>& extra_env, const std::string& cwd)
        : display_(display)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const std::string slave = ptsname(master_);
        const int s = open(slave.c_str(), O_RDWR | O_NOCTTY);
        if (s >= 0) {
            tcgetattr(s, &before_);
            close(s);
        }
        fcntl(master_, F_SETFL, O_NONBLOCK);
        // The test's own settings first: the first of two names is the one read.
        std::vector<std::string> env = extra_env;
        // Screenshots of the PC's page, compared with the expected pictures.
        for (const char* e : {"PATH=/usr/bin:/bin", "DESKVR_VIDEO=window", "DESKVR_TIMEOUT=60", "DESKVR_GLOVE=still",
                              "DESKVR_SCREENSHOT=page", "ASAN_OPTIONS=detect_leaks=0"})
            env.push_back(e);
        env.push_back("HOME=" + cwd);
        env.push_back("DISPLAY=" + display);
        pid_ = fork();
        if (pid_ == 0) e2e::exec_on_terminal(slave, cwd, args, env);
    }
    ~WindowRun()
    {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    pid_t pid() const { return pid_; }
    std::string seen;

    // Takes what the program printed so far.
    void drain()
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
    }

    // Waits until `done` holds; false after `seconds`.
    bool until(const std::function<bool()>& done, double seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        drain();
        return done();
    }
    bool until_seen(const std::string& text, double seconds = 30)
    {
        return until([&] { return seen.find(text) != std::string::npos; }, seconds);
    }

    // The program's exit status (or 128 + signal); -1 when it has not ended
    // within `seconds`.
    int finish(double seconds = 30)
    {
        until([&] {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return true;
        }, seconds);
        return status_;
    }

    // The terminal's modes now and before the program set them.
    bool terminal_as_before() const
    {
        struct termios now {};
        tcgetattr(master_, &now);
        return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
               std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
    }

    // xdotool on this display; its output.
    std::string xdotool(const std::string& args) const
    {
        const std::string cmd = "DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null";
        std::string out;
        if (std::FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        return out;
    }

    // The program's window, once it is shown ("" when none within 30 s).
    std::string window(const std::string& name)
    {
        std::string id;
        until([&] {
            id = xdotool("search --onlyvisible --name '^" + name + " '");
            return !id.empty();
        });
        if (const size_t nl = id.find('\n'); nl != std::string::npos) id.resize(nl);
        return id;
    }
    std::string geometry(const std::string& id) const
    {
        const std::string g = xdotool("getwindowgeometry " + id);
        const size_t at = g.find("Geometry: ");
        if (at == std::string::npos) return "";
        return g.substr(at + 10, g.find('\n', at) - at - 10);
    }
    std::string position(const std::string& id) const
    {
        const std::string g = xdotool("getwindowgeometry " + id);
        const size_t at = g.find("Position: ");
        if (at == std::string::npos) return "";
        return g.substr(at + 10, g.find(' ', at + 10) - at - 10);
    }
    bool close_window(const std::string& id) const
    {
        const std::string cmd = "DISPLAY=" + display_ + " '" + e2e::program("tests/e2e/xclose") + "' " + id;
        return std::system(cmd.c_str()) == 0;
    }
    // Screenshots until the program has drawn its first frame (more than a
    // pointer on black); its bytes.
    std::string first_frame(const std::string& cwd)
    {
        std::string bytes;
        until([&] {
            const std::string shot = screenshot(cwd);
            pc::Picture p;
            std::string error;
            if (shot.empty() || !pc::read_png(shot, &p, &error)) return false;
            int differing = 0;
            for (uint8_t px : p.pixels) differing += px != p.pixels[0];
            bytes = e2e::read_file(shot);
            return differing > static_cast<int>(p.pixels.size() / 2);
        });
        return bytes;
    }
    // Screenshots until one differs from `before` and the next one shows
    // the same (the program is done drawing); its path.
    std::string changed_from(const std::string& before, const std::string& cwd)
    {
        std::string shot, last;
        until([&] {
            shot = screenshot(cwd);
            if (shot.empty()) return false;
            const std::string now = e2e::read_file(shot);
            const bool settled = now != before && now == last;
            last = now;
            return settled;
        });
        return shot;
    }
    // The screenshot key; the file's path once the program has written it.
    std::string screenshot(const std::string& cwd)
    {
        const size_t from = seen.size();
        xdotool("key F12");
        std::string name;
        until([&] {
            const size_t at = seen.find("deskvr: screenshot ", from);
            if (at == std::string::npos) return false;
            const size_t end = seen.find_first_of("\r\n", at);
            if (end == std::string::npos) return false;
            name = seen.substr(at + 19, end - at - 19);
            return true;
        });
        if (name.empty()) return "";
        return name[0] == '/' ? name : cwd + "/" + name;
    }

private:
    std::string display_;
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    struct termios before_ {};
};

class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (e2e::installed("Xvfb") && e2e::installed("xdotool")) server_ = new e2e::VirtualX();
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        if (!server_ || server_->display().empty()) GTEST_SKIP() << "no Xvfb and xdotool (scripts/setup.sh installs them)";
    }
    // A copy of the sample worlds to run in.
    static e2e::VirtualX* server_;
};
e2e::VirtualX* Window::server_ = nullptr;

TEST_F(Window, ACloseAsksToQuitAndASecondCloseEndsTheProgram)
{
    const std::string dir = e2e::copy_of_worlds("window-close");
    WindowRun run(server_->display(), {e2e::program("demo/demo"), "village.fig"}, {}, dir);
    const std::string id = run.window("demo");
    ASSERT_FALSE(id.empty()) << run.seen;
    run.xdotool("mousemove --window " + id + " 60 60");
    const std::string before = run.first_frame(dir);
    ASSERT_FALSE(before.empty()) << run.seen;
    ASSERT_TRUE(run.close_window(id));
    const std::string shot = run.changed_from(before, dir);
    ASSERT_FALSE(shot.empty()) << "the close changed nothing:\n" << run.seen;
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(shot, "window-close-asks", &message)) << message;
    EXPECT_EQ(run.seen.find("closed again"), std::string::npos) << "one close counted twice:\n" << run.seen;
    ASSERT_TRUE(run.close_window(id));
    EXPECT_EQ(run.finish(), 0) << run.seen;
    EXPECT_NE(run.seen.find("deskvr: window closed again; ending the program"), std::string::npos) << run.seen;
    EXPECT_TRUE(run.terminal_as_before());
}

// The settings file keeps the window's size, place and full screen from one
// run to the next: set, quit, start, the same window.
TEST_F(Window, ItsSizePlaceAndFullScreenAreKeptForTheNextStart)
{
    const std::string dir = e2e::copy_of_worlds("window-kept");
    const std::string conf = dir + "/.config/deskvr/deskvr.conf";
    {
        WindowRun run(server_->display(), {e2e::program("demo/demo"), "cube.plg"}, {}, dir);
        const std::string id = run.window("demo");
        ASSERT_FALSE(id.empty()) << run.seen;
        ASSERT_TRUE(run.until([&] { return run.geometry(id) == "960x720"; })) << run.geometry(id);
        run.xdotool("windowsize " + id + " 800 600 windowmove " + id + " 50 40");
        ASSERT_TRUE(run.until([&] { return run.geometry(id) == "800x600" && run.position(id) == "50,40"; }))
            << run.geometry(id) << " at " << run.position(id);
        run.xdotool("mousemove --window " + id + " 10 10 key q key y");
        EXPECT_EQ(run.finish(), 0) << run.seen;
    }
    const std::string text = e2e::read_file(conf);
    EXPECT_NE(text.find("[window]\nwidth = 800\nheight = 600\nx = 50\ny = 40\nfullscreen = no\n"), std::string::npos)
        << text;
    {
        WindowRun run(server_->display(), {e2e::program("demo/demo"), "cube.plg"}, {}, dir);
        const std::string id = run.window("demo");
        ASSERT_FALSE(id.empty()) << run.seen;
        EXPECT_TRUE(run.until([&] { return run.geometry(id) == "800x600" && run.position(id) == "50,40"; }))
            << run.geometry(id) << " at " << run.position(id);
        kill(run.pid(), SIGTERM);
        EXPECT_EQ(run.finish(), 128 + SIGTERM);
    }
    // Started in full screen, it says so in the file and keeps the window's
    // size for the way back.
    {
        WindowRun run(server_->display(), {e2e::program("demo/demo"), "--fullscreen", "cube.plg"}, {}, dir);
        const std::string id = run.window("demo");
        ASSERT_FALSE(id.empty()) << run.seen;
        // (A virtual X server without a window manager does not make a
        // window full screen: what counts here is what the program keeps.)
        run.xdotool("mousemove --window " + id + " 10 10 key q key y");
        EXPECT_EQ(run.finish(), 0) << run.seen;
    }
    EXPECT_NE(e2e::read_file(conf).find("width = 800\nheight = 600\nx = 50\ny = 40\nfullscreen = yes\n"),
              std::string::npos)
        << e2e::read_file(conf);
}

class WindowSignal : public Window, public ::testing::WithParamInterface<int> {};

TEST_P(WindowSignal, EndsAWindowedProgramWithItsTerminalRestored)
{
    const int sig = GetParam();
    const std::string dir = e2e::copy_of_worlds("window-signal");
    WindowRun run(server_->display(), {e2e::program("demo/demo"), "cube.plg"}, {}, dir);
    ASSERT_FALSE(run.window("demo").empty()) << run.seen;
    kill(run.pid(), sig);
    EXPECT_EQ(run.finish(), 128 + sig) << run.seen;
    EXPECT_TRUE(run.terminal_as_before()) << strsignal(sig);
    EXPECT_NE(run.seen.find("Thank you"), std::string::npos) << "the exit handlers did not run:\n" << run.seen;
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// The window's X server going away (it ended, or its connection broke) ends
// the program at once, its terminal restored, instead of leaving it waiting
// on the broken connection for ever on the way out.
TEST_F(Window, AServerThatGoesAwayEndsTheProgram)
{
    auto own = std::make_unique<e2e::VirtualX>();
    ASSERT_FALSE(own->display().empty());
    const std::string dir = e2e::copy_of_worlds("window-lost");
    WindowRun run(own->display(), {e2e::program("demo/demo"), "cube.plg"}, {}, dir);
    ASSERT_FALSE(run.window("demo").empty()) << run.seen;
    own.reset();
    EXPECT_EQ(run.finish(), 1) << run.seen;
    EXPECT_NE(run.seen.find("deskvr: the window's X display is gone; ending the program"), std::string::npos)
        << run.seen;
    EXPECT_TRUE(run.terminal_as_before());
}

TEST_F(Window, HandShowsItsBannerInTheWindowAndAKeyThereStartsTheGame)
{
    const std::string dir = e2e::copy_of_worlds("window-hand");
    WindowRun run(server_->display(), {e2e::program("hand/hand")}, {}, dir);
    const std::string id = run.window("hand");
    ASSERT_FALSE(id.empty()) << run.seen;
    ASSERT_TRUE(run.until_seen("Taste")) << run.seen;
    const std::string banner = run.screenshot(dir);
    ASSERT_FALSE(banner.empty()) << run.seen;
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(banner, "window-hand-banner", &message)) << message;
    run.xdotool("mousemove --window " + id + " 10 10 key space");
    // In the game the picture is the 640x350 graphics page.
    ASSERT_TRUE(run.until([&] {
        const std::string shot = run.screenshot(dir);
        pc::Picture p;
        std::string error;
        return !shot.empty() && pc::read_png(shot, &p, &error) && p.width == 640 && p.height == 350;
    }, 20)) << run.seen;
    run.xdotool("key x");
    EXPECT_EQ(run.finish(), 0) << run.seen;
}

// hand's banner is text mode, with no way out to type: one close ends it,
// rather than starting the game.
TEST_F(Window, OneCloseAtHandsBannerEndsIt)
{
    const std::string dir = e2e::copy_of_worlds("window-hand-close");
    WindowRun run(server_->display(), {e2e::program("hand/hand")}, {}, dir);
    const std::string id = run.window("hand");
    ASSERT_FALSE(id.empty()) << run.seen;
    ASSERT_TRUE(run.until_seen("Taste")) << run.seen;
    ASSERT_TRUE(run.close_window(id));
    EXPECT_EQ(run.finish(), 0) << run.seen;
    EXPECT_NE(run.seen.find("deskvr: window closed; ending the program"), std::string::npos) << run.seen;
    EXPECT_TRUE(run.terminal_as_before());
}

// A key already down when hand starts (the Enter that started it in a
// terminal, a key still held from a launcher) is no press: the banner stays
// while it is held, and a new key starts the game.
TEST_F(Window, AKeyHeldWhileHandStartsIsNoPress)
{
    const std::string dir = e2e::copy_of_worlds("window-hand-held");
    const std::string xdo = "DISPLAY=" + server_->display() + " xdotool ";
    struct Held {
        std::string up;
        void release()
        {
            if (!up.empty() && std::system(up.c_str()) != 0) std::fprintf(stderr, "%s failed\n", up.c_str());
            up.clear();
        }
        ~Held() { release(); }
    } held{xdo + "keyup Return"};
    ASSERT_EQ(std::system((xdo + "keydown Return").c_str()), 0);
    WindowRun run(server_->display(), {e2e::program("hand/hand")}, {}, dir);
    const std::string id = run.window("hand");
    ASSERT_FALSE(id.empty()) << run.seen;
    ASSERT_TRUE(run.until_seen("Taste")) << run.seen;
    // Each screenshot is answered after the one before: the program has
    // looked for keys in between, and is still at its banner (text, 200 rows).
    for (int i = 0; i < 4; ++i) {
        const std::string shot = run.screenshot(dir);
        pc::Picture p;
        std::string error;
        ASSERT_TRUE(!shot.empty() && pc::read_png(shot, &p, &error)) << "the held Enter ended hand:\n" << run.seen;
        ASSERT_EQ(p.height, 200) << "the held Enter started the game";
    }
    held.release();
    run.xdotool("key space");
    ASSERT_TRUE(run.until([&] {
        const std::string shot = run.screenshot(dir);
        pc::Picture p;
        std::string error;
        return !shot.empty() && pc::read_png(shot, &p, &error) && p.height == 350;
    }, 20)) << "a new key starts the game\n" << run.seen;
    run.xdotool("key x");
    EXPECT_EQ(run.finish(), 0) << run.seen;
}

// The keypad without NumLock gives the keys printed under its digits, as
// on a PC: its Up turns demo's view as the Up key does.
TEST_F(Window, TheKeypadWithoutNumLockGivesTheArrowKeys)
{
    const std::string dir = e2e::copy_of_worlds("window-keypad");
    WindowRun run(server_->display(), {e2e::program("demo/demo"), "village.fig"}, {}, dir);
    const std::string id = run.window("demo");
    ASSERT_FALSE(id.empty()) << run.seen;
    run.xdotool("mousemove --window " + id + " 60 60");
    const std::string before = run.first_frame(dir);
    ASSERT_FALSE(before.empty()) << run.seen;
    run.xdotool("key KP_Up");
    const std::string turned = run.changed_from(before, dir);
    ASSERT_FALSE(turned.empty()) << "the keypad's Up changed nothing:\n" << run.seen;
    run.xdotool("key KP_Down");
    const std::string back = run.changed_from(e2e::read_file(turned), dir);
    ASSERT_FALSE(back.empty()) << run.seen;
    EXPECT_EQ(e2e::read_file(back), before) << "and its Down turned it back";
    run.xdotool("key q key y");
    EXPECT_EQ(run.finish(), 0) << run.seen;
}

// The pause key stops the PC, clock and all: the waving glove's hand stands
// still, the title says so, and after the key again it moves on.
TEST_F(Window, PauseStopsThePcUntilItComesAgain)
{
    const std::string dir = e2e::copy_of_worlds("window-pause");
    WindowRun run(server_->display(), {e2e::program("demo/demo"), "village.fig"}, {"DESKVR_GLOVE=wave"}, dir);
    const std::string id = run.window("demo");
    ASSERT_FALSE(id.empty()) << run.seen;
    run.xdotool("mousemove --window " + id + " 10 10");
    ASSERT_FALSE(run.first_frame(dir).empty()) << run.seen;
    run.xdotool("key Pause");
    ASSERT_TRUE(run.until([&] { return run.xdotool("getwindowname " + id).find("paused") != std::string::npos; }))
        << run.xdotool("getwindowname " + id);
    const std::string still = e2e::read_file(run.screenshot(dir));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(e2e::read_file(run.screenshot(dir)), still) << "the hand moved while paused";
    run.xdotool("key Pause");
    EXPECT_TRUE(run.until([&] { return e2e::read_file(run.screenshot(dir)) != still; }))
        << "the hand did not move on";
    EXPECT_EQ(run.xdotool("getwindowname " + id).find("paused"), std::string::npos);
    run.xdotool("key q key y");
    EXPECT_EQ(run.finish(), 0) << run.seen;
}

// A press and release as quick as xdotool makes them (well under 1 ms)
// between two reads of the mouse selects the object under the pointer.
TEST_F(Window, AQuickClickSelectsTheObjectUnderThePointer)
{
    const std::string dir = e2e::copy_of_worlds("window-click");
    WindowRun run(server_->display(), {e2e::program("demo/demo"), "village.fig"}, {}, dir);
    const std::string id = run.window("demo");
    ASSERT_FALSE(id.empty()) << run.seen;
    ASSERT_TRUE(run.until([&] { return run.geometry(id) == "960x720"; })) << run.geometry(id);
    // The green ball, at (195, 140) of the picture: (585, 504) in the window.
    run.xdotool("mousemove --window " + id + " 585 504");
    const std::string before = run.first_frame(dir);
    ASSERT_FALSE(before.empty()) << run.seen;
    run.xdotool("click 1");
    const std::string shot = run.changed_from(before, dir);
    ASSERT_FALSE(shot.empty()) << "the click changed nothing:\n" << run.seen;
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(shot, "window-click-selects", &message)) << message;
    run.xdotool("key q key y");
    EXPECT_EQ(run.finish(), 0) << run.seen;
}

struct Size {
    const char* name;
    const char* program;
    const char* scale;     // DESKVR_SCALE, "" for none
    const char* geometry;  // of the window, on the 1280x1024 desktop
    const char* note;      // on the error stream, "" for none
};

void PrintTo(const Size& s, std::ostream* os) { *os << s.name; }

class WindowSize : public Window, public ::testing::WithParamInterface<Size> {};

TEST_P(WindowSize, IsAWholeFactorOfThePicturesShape)
{
    const Size c = GetParam();
    const std::string dir = e2e::copy_of_worlds(std::string("window-size-") + c.name);
    std::vector<std::string> env;
    if (*c.scale) env.push_back(std::string("DESKVR_SCALE=") + c.scale);
    std::vector<std::string> args = {e2e::program(c.program)};
    if (std::string(c.program) == "demo/demo") args.push_back("cube.plg");
    WindowRun run(server_->display(), args, env, dir);
    const std::string id = run.window(std::string(c.program).substr(0, 4));
    ASSERT_FALSE(id.empty()) << run.seen;
    EXPECT_TRUE(run.until([&] { return run.geometry(id) == c.geometry; })) << run.geometry(id);
    if (*c.note) EXPECT_NE(run.seen.find(c.note), std::string::npos) << run.seen;
    else EXPECT_EQ(run.seen.find("DESKVR_SCALE"), std::string::npos) << run.seen;
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.finish(), 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, WindowSize,
    ::testing::Values(Size{"demo_default", "demo/demo", "", "960x720", ""},
                      Size{"hand_default", "hand/hand", "", "640x480", ""},
                      Size{"hand_1", "hand/hand", "1", "640x480", ""},
                      Size{"demo_2", "demo/demo", "2", "640x480", ""},
                      Size{"demo_16", "demo/demo", "16", "1280x960",
                           "deskvr: DESKVR_SCALE=16: a 5120x3840 window does not fit the 1280x1024 desktop; using 4"},
                      Size{"hand_3", "hand/hand", "3", "1280x960",
                           "deskvr: DESKVR_SCALE=3: a 1920x1440 window does not fit the 1280x1024 desktop; using 2"}),
    [](const ::testing::TestParamInfo<Size>& info) { return std::string(info.param.name); });

struct StereoCase {
    const char* name;
    const char* mode;   // DESKVR_STEREO
    const char* scale;  // DESKVR_SCALE, "" for the default
};

void PrintTo(const StereoCase& s, std::ostream* os) { *os << s.name; }

class WindowStereo : public Window, public ::testing::WithParamInterface<StereoCase> {};

// Stereo composed in the window keeps up with the PC's clock at any size:
// four seconds of script waits end in about four seconds, not many times
// that, and a key then shows within a fraction of a second. The bounds are
// wide, for a loaded machine and the instrumented build; the times
// themselves are a few retraces.
TEST_P(WindowStereo, TheScriptTakesItsOwnTimeAndAKeyShowsAtOnce)
{
    const StereoCase c = GetParam();
    const std::string dir = e2e::copy_of_worlds(std::string("window-stereo-") + c.name);
    {
        std::FILE* f = std::fopen((dir + "/four.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("wait 1000\nwait 1000\nwait 1000\nwait 1000\nsnap end.png\n", f);
        std::fclose(f);
    }
    std::vector<std::string> env = {std::string("DESKVR_STEREO=") + c.mode, "DESKVR_SCRIPT=four.txt",
                                    "DESKVR_COM1=serbox"};
    if (*c.scale) env.push_back(std::string("DESKVR_SCALE=") + c.scale);
    const auto start = std::chrono::steady_clock::now();
    WindowRun run(server_->display(), {e2e::program("demo/demo"), "-3", "-2", "village.fig"}, env, dir);
    const std::string id = run.window("demo");
    ASSERT_FALSE(id.empty()) << run.seen;
    ASSERT_TRUE(run.until([&] { return std::filesystem::exists(dir + "/end.png"); }, 30)) << run.seen;
    const double script_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(script_s, 7.0) << "four seconds of script took " << script_s << " s";
    run.xdotool("mousemove --window " + id + " 10 10");
    const std::string key = "'" + e2e::program("tests/e2e/xshows") + "' " + id + " 2000 'DISPLAY=" +
                            server_->display() + " xdotool key Left'";
    const std::string shows = "ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + server_->display() + " " + key;
    std::string ms;
    int status = -1;
    if (std::FILE* p = popen(shows.c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, p)) ms = buf;
        status = pclose(p);
    }
    EXPECT_EQ(status, 0) << "the key showed nothing within " << ms << " ms";
    run.xdotool("key q key y");
    EXPECT_EQ(run.finish(), 0) << run.seen;
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowStereo,
                         ::testing::Values(StereoCase{"anaglyph_default", "anaglyph", ""},
                                           StereoCase{"anaglyph_1", "anaglyph", "1"},
                                           StereoCase{"sbs_default", "sbs", ""},
                                           StereoCase{"sbs_2", "sbs", "2"}),
                         [](const ::testing::TestParamInfo<StereoCase>& info) { return std::string(info.param.name); });

}  // namespace
