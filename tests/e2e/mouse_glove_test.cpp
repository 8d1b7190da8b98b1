// The live gloves in a real SDL2 window on a virtual X server. demo with
// DESKVR_GLOVE=mouse: xdotool moves the host's mouse, the hand follows in
// the snapshots; Ctrl+G gives the mouse back to the PC (the window's title
// says so) and the hand stays; Ctrl+G again and the hand follows once more.
// hand with DESKVR_GLOVE=gamepad: the pad is read beside the window's own
// events.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pc/host/snapshot.h"
#include "run.h"


namespace {

namespace fs = std::filesystem;

bool have(const char* tool)
{
#ifndef DESKVR_HAVE_SDL
    if (std::strcmp(tool, "Xvfb") == 0) return false;  // no window in this build
#endif
    return e2e::installed(tool);
}

// Output of a shell command, or nothing when it failed.
std::string shell(const std::string& command, bool* ok = nullptr)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    if (ok) *ok = status == 0;
    return out;
}

pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& dir, int out_fd, int err_fd = -1)
{
    std::vector<std::string> strings;
    for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out_fd >= 0 ? out_fd : null, 1);
        dup2(err_fd >= 0 ? err_fd : null, 2);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        e2e::exec_child(args, strings);
    }
    return pid;
}

// A program's settings in a window on the virtual X server, driven by the
// script, with this glove: the test's environment without what would change
// the run.
std::map<std::string, std::string> window_env(const e2e::VirtualX& x, const std::string& glove,
                                              const std::string& script, const std::string& timeout_s)
{
    std::map<std::string, std::string> env = e2e::environment();
    for (const char* k : {"DESKVR_COM2", "DESKVR_CLOCK", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) env.erase(k);
    env["DISPLAY"] = x.display();
    env["DESKVR_VIDEO"] = "window";
    env["DESKVR_GLOVE"] = glove;
    env["DESKVR_COM1"] = "serbox";
    env["DESKVR_LPT1"] = "none";
    env["DESKVR_SCRIPT"] = script;
    env["DESKVR_TIMEOUT"] = timeout_s;
    env["ASAN_OPTIONS"] = "detect_leaks=0";  // the X libraries keep some memory to the end
    env["XDG_CONFIG_HOME"] = e2e::fresh_dir("mouse-glove-config");  // no window's place from another run
    return env;
}


size_t differing(const pc::Picture& a, const pc::Picture& b)
{
    if (a.pixels.size() != b.pixels.size()) return ~size_t{0};
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

// The mean column and row of the pixels where `in` shows the hand and
// `other` does not.
std::pair<double, double> where_changed(const pc::Picture& in, const pc::Picture& other)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const size_t i = static_cast<size_t>(y) * in.width + x;
            // The hand is drawn in warm colours over the blue backdrop: count
            // the pixels where `in` has the hand and `other` has not.
            const uint8_t* c = &in.palette[in.pixels[i] * 3];
            if (in.pixels[i] != other.pixels[i] && c[0] > c[2]) sx += x, sy += y, ++n;
        }
    return n ? std::pair{sx / n, sy / n} : std::pair{-1.0, -1.0};
}

// Where demo's pointer is drawn: the top left of its 8x10 arrow (an
// outline in colour 0 round a body in colour 15), or (-1, -1) when it is
// nowhere.
std::pair<int, int> pointer_at(const pc::Picture& p)
{
    constexpr const char* arrow[] = {"1.......", "11......", "121.....", "1221....", "12221...",
                                     "122221..", "1222221.", "1221111.", "121.....", "11......"};
    const auto is = [&](int x, int y, char want) {
        return p.pixels[static_cast<size_t>(y) * p.width + x] == (want == '1' ? 0 : 15);
    };
    for (int y = 0; y + 10 <= p.height; ++y)
        for (int x = 0; x + 8 <= p.width; ++x) {
            bool here = true;
            for (int r = 0; r < 10 && here; ++r)
                for (int c = 0; c < 8 && here; ++c)
                    if (arrow[r][c] != '.') here = is(x + c, y + r, arrow[r][c]);
            if (here) return {x, y};
        }
    return {-1, -1};
}

TEST(MouseGlove, TheHandFollowsTheHostMouseAndCtrlGGivesItBack)
{
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "needs SDL2, Xvfb and xdotool";
    e2e::VirtualX x("1024x768x24");
    ASSERT_FALSE(x.display().empty()) << "the virtual X server did not start";
    const std::string xdo = "env DISPLAY=" + x.display() + " xdotool ";

    // No script: every step waits for the program's answer to the one
    // before it (the title, a screenshot of the PC's page), never for time.
    const std::string dir = e2e::copy_of_worlds("demo-mouse-glove");
    const std::string shots = dir + "/shots";
    std::map<std::string, std::string> env = window_env(x, "mouse", "", "300");
    env.erase("DESKVR_SCRIPT");
    env["DESKVR_SCALE"] = "2";
    env["DESKVR_CAPTURES"] = shots;
    env["DESKVR_SCREENSHOT"] = "page";
    // What demo says, for a failure's message.
    const int err_fd = open((dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t demo = spawn({e2e::program("demo/demo")}, env, dir, -1, err_fd);
    if (err_fd >= 0) close(err_fd);
    ASSERT_GT(demo, 0);
    const auto said = [&] { return "demo said:\n" + e2e::read_file(dir + "/err.txt"); };

    const auto titled = [&](const std::string& words) {
        return e2e::eventually([&] { return !shell(xdo + "search --name \"" + words + "\"").empty(); }, 120);
    };
    ASSERT_TRUE(titled("demo \\(deskvr\\) - the mouse moves the glove")) << "the title names the program and the hotkey\n"
                                                                         << said();
    // The window's place and size once it is shown at its size for the
    // picture (DESKVR_SCALE=2: 640x480) in the middle of the screen, not
    // the small one it opens with.
    std::string geometry;
    int wx = 0, wy = 0, ww = 0, wh = 0;
    const auto fitted = [&] {
        geometry = shell(xdo + "search --onlyvisible --name '^demo \\(deskvr\\)' getwindowgeometry --shell");
        for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
            const size_t line = geometry.find(std::string("\n") + key);
            const size_t at = line != std::string::npos ? line + 1 : geometry.rfind(key, 0);
            if (at == std::string::npos) return false;
            const int v = std::atoi(geometry.c_str() + at + std::strlen(key));
            if (!std::strcmp(key, "X=")) wx = v;
            else if (!std::strcmp(key, "Y=")) wy = v;
            else if (!std::strcmp(key, "WIDTH=")) ww = v;
            else wh = v;
        }
        return ww == 640 && wh == 480 && wx == (1024 - 640) / 2 && wy == (768 - 480) / 2;
    };
    ASSERT_TRUE(e2e::eventually(fitted, 60)) << geometry;
    auto move = [&](double fx, double fy) {
        shell(xdo + "mousemove " + std::to_string(wx + static_cast<int>(ww * fx)) + " " +
              std::to_string(wy + static_cast<int>(wh * fy)));
    };
    // F12 and the page it saved (DESKVR_SCREENSHOT=page), read once whole
    // under its name.
    int shot = 0;
    auto screenshot = [&]() {
        char name[32];
        std::snprintf(name, sizeof name, "/demo-%03d.png", ++shot);
        shell(xdo + "key F12");
        std::error_code ec;
        if (!e2e::eventually([&] { return fs::exists(shots + name, ec); }, 30)) return pc::Picture{};
        return e2e::picture(shots + name);
    };
    // Screenshots until one has `wanted` and the next one is the same (the
    // glove's filters have brought the hand to rest); the last one taken.
    auto shoot_until = [&](const std::function<bool(const pc::Picture&)>& wanted) {
        pc::Picture p, last;
        e2e::eventually([&] {
            p = screenshot();
            const bool settled = p.width == 320 && wanted(p) && p.pixels == last.pixels;
            last = p;
            return settled;
        }, 120);
        return p;
    };

    move(0.5, 0.5);
    const pc::Picture a = shoot_until([](const pc::Picture&) { return true; });
    ASSERT_EQ(a.width, 320) << "a graphics page\n" << said();
    move(0.15, 0.2);  // the hand to the top left
    const pc::Picture b = shoot_until([&](const pc::Picture& p) {
        const auto [bx, by] = where_changed(p, a);
        return differing(a, p) > 300 && bx < 160 && by < 100;
    });
    EXPECT_GT(differing(a, b), 300u) << "the hand followed the mouse\n" << said();
    const auto [bx, by] = where_changed(b, a);
    EXPECT_LT(bx, 160) << "top left";
    EXPECT_LT(by, 100);
    // The PC's pointer is not left behind where the mouse was before the
    // glove took it: it stands at the host's pointer, (48, 40) of the page.
    const auto [px, py] = pointer_at(b);
    EXPECT_NEAR(px, 48, 2) << "the PC's pointer at the host's";
    EXPECT_NEAR(py, 40, 2);

    shell(xdo + "key ctrl+g");
    ASSERT_TRUE(titled("demo \\(deskvr\\) - the mouse is the PC's")) << "the title shows the PC's mouse";
    move(0.85, 0.8);  // the PC's pointer moves; the hand stays
    const pc::Picture c = shoot_until([&](const pc::Picture& p) { return differing(b, p) > 0; });
    EXPECT_GT(differing(b, c), 0u) << "the PC's pointer moved";
    EXPECT_LT(differing(b, c), 200u) << "with the PC's mouse the hand stays (only the pointer moves)\n" << said();
    const auto [cx, cy] = pointer_at(c);
    EXPECT_NEAR(cx, 272, 2) << "the PC's pointer at the host's";
    EXPECT_NEAR(cy, 160, 2);

    shell(xdo + "key ctrl+g");
    ASSERT_TRUE(titled("demo \\(deskvr\\) - the mouse moves the glove"));
    move(0.8, 0.75);  // the hand to the bottom right
    const pc::Picture d = shoot_until([&](const pc::Picture& p) {
        const auto [dx, dy] = where_changed(p, c);
        return differing(c, p) > 300 && dx > 160 && dy > 100;
    });
    EXPECT_GT(differing(c, d), 300u) << "the glove's mouse again\n" << said();
    const auto [dx, dy] = where_changed(d, c);
    EXPECT_GT(dx, 160) << "bottom right";
    EXPECT_GT(dy, 100);
    const auto [qx, qy] = pointer_at(d);
    EXPECT_NEAR(qx, 256, 2) << "the PC's pointer with the glove's hand";
    EXPECT_NEAR(qy, 150, 2);

    // Quit, and yes.
    shell(xdo + "key q");
    shell(xdo + "key y");
    int status = 0;
    EXPECT_TRUE(e2e::ended(demo, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(PadGloveInAWindow, TheHandMovesAndTheFistCloses)
{
    if (!have("Xvfb")) GTEST_SKIP() << "needs SDL2 and Xvfb";
    e2e::VirtualX x("1024x768x24");
    ASSERT_FALSE(x.display().empty()) << "the virtual X server did not start";
    const std::string dir = e2e::fresh_dir("hand-pad-window");
    e2e::write_file(dir + "/script.txt",
                    "key Space\npad attach\nwait 500\nsnap rest.png\npad leftx 32767\nwait 400\npad leftx 0\n"
                    "wait 300\nsnap moved.png\npad a 1\nwait 300\nsnap fist.png\nkey q\n");
    const std::map<std::string, std::string> env = window_env(x, "gamepad", dir + "/script.txt", "60");
    const pid_t hand = spawn({e2e::program("hand/hand")}, env, dir, -1);
    ASSERT_GT(hand, 0);
    int status = 0;
    waitpid(hand, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const pc::Picture rest = e2e::picture(dir + "/rest.png"), moved = e2e::picture(dir + "/moved.png"),
                      fist = e2e::picture(dir + "/fist.png");
    ASSERT_EQ(rest.width, 640);
    const auto hand_pixels = [](const pc::Picture& p) {
        // The hand is drawn in white over the blue room.
        double sx = 0, n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* c = &p.palette[p.at(x, y) * 3];
                if (c[0] > 60 && c[1] > 60 && c[2] > 60) sx += x, ++n;
            }
        return std::pair{n, n ? sx / n : 0.0};
    };
    const auto [n_rest, x_rest] = hand_pixels(rest);
    const auto [n_moved, x_moved] = hand_pixels(moved);
    const auto [n_fist, x_fist] = hand_pixels(fist);
    EXPECT_GT(n_rest, 50) << "a hand at rest";
    EXPECT_GT(x_moved, x_rest + 30) << "the stick moved the hand right";
    EXPECT_NE(n_fist, n_moved) << "the fist closed";
    EXPECT_NEAR(x_fist, x_moved, 30) << "where it was";
}

}  // namespace
