// Captures from a real run: a headless script records in virtual pace the
// same GIF every time, with the programs' frame times; in a window F12
// saves the picture as shown into the capture folder, F11 records, and the
// window's notes are drawn over the picture but never into a capture.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

#include "pc/host/captures.h"
#include "pc/host/gif.h"
#include "pc/host/snapshot.h"
#include "pc/linux/png.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

std::string shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

// The frames' durations (seconds) ffprobe reads in a recording.
std::vector<double> frame_times(const std::string& path, const char* entry)
{
    std::vector<double> times;
    const std::string out = shell("ffprobe -v error -select_streams v -show_entries frame=" + std::string(entry) +
                                  " -of csv=p=0 '" + path + "'");
    for (const std::string& line : e2e::lines_of(out))
        if (!line.empty()) times.push_back(std::atof(line.c_str()));
    return times;
}

e2e::RunResult record(const std::string& dir, const std::string& file)
{
    e2e::RunOptions o;
    o.cwd = dir;
    // The wave glove keeps the hand moving: a frame at every one the program draws.
    o.script = "wait 500\nrecord " + file + "\nwait 2000\nrecord stop\nkey q\nkey y\n";
    o.env = {{"DESKVR_GLOVE", "wave"}};
    return e2e::run(e2e::program("demo/demo"), {}, o);
}

// What the terminal says a recording of `file` took: "(2.0 s, N frames)",
// or "(2.0 s, K of N frames: ...)" when frames were left out.
struct Recorded {
    bool said = false;
    double seconds = 0;
    int kept = -1;
    bool all = false;  // none left out
};

Recorded recorded(const std::string& err, const std::string& file)
{
    Recorded r;
    const std::string said = "deskvr: recorded " + file + " (";
    const size_t at = err.find(said);
    if (at == std::string::npos) return r;
    char* end = nullptr;
    r.seconds = std::strtod(err.c_str() + at + said.size(), &end);
    if (std::strncmp(end, " s, ", 4) != 0) return r;
    r.kept = static_cast<int>(std::strtol(end + 4, &end, 10));
    r.all = std::strncmp(end, " frames", 7) == 0;
    r.said = r.all || std::strncmp(end, " of ", 4) == 0;
    return r;
}

TEST(Recording, AHeadlessScriptRecordsTheSameGifEveryRunAtTheProgramsFrameTimes)
{
    std::string bytes[2];
    for (int i = 0; i < 2; ++i) {
        const std::string dir = e2e::copy_of_worlds("record-gif-" + std::to_string(i));
        const e2e::RunResult r = record(dir, "run.gif");
        ASSERT_EQ(r.status, 0) << r.err;
        const Recorded said = recorded(r.err, "run.gif");
        EXPECT_TRUE(said.all && said.seconds == 2.0) << r.err;
        const int frames = said.kept;
        EXPECT_GT(frames, 20) << r.err;
        bytes[i] = e2e::read_file(dir + "/run.gif");
        ASSERT_GT(bytes[i].size(), 1000u);
        EXPECT_EQ(bytes[i].substr(0, 6), "GIF89a");
        if (i == 1 && e2e::installed("ffprobe")) {
            const std::vector<double> durations = frame_times(dir + "/run.gif", "pkt_duration_time");
            EXPECT_EQ(static_cast<int>(durations.size()), frames) << "the hand moves in every frame";
            double total = 0;
            for (double d : durations) {
                EXPECT_GE(d, 0.02 - 1e-9);
                total += d;
            }
            EXPECT_NEAR(total, 2.0, 0.005) << "the frames fill the recording's two seconds";
        }
    }
    EXPECT_TRUE(bytes[0] == bytes[1]) << "virtual pace: frame for frame the same";
}

TEST(Recording, AVideoIs4By3WithTheFramesAtTheirTimes)
{
    if (!e2e::installed("ffprobe")) GTEST_SKIP() << "needs ffprobe";
    for (const char* file : {"run.mp4", "run.webm"}) {
        const std::string dir = e2e::copy_of_worlds(std::string("record-") + file);
        const e2e::RunResult r = record(dir, file);
        ASSERT_EQ(r.status, 0) << r.err;
        if (r.err.find("no video encoder") != std::string::npos) GTEST_SKIP() << "built without FFmpeg";
        const std::string path = dir + "/" + file;
        EXPECT_EQ(shell("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 '" + path + "'"),
                  "960,720\n")
            << file;
        const std::vector<double> pts = frame_times(path, "pts_time");
        ASSERT_GT(pts.size(), 20u) << file;
        const Recorded said = recorded(r.err, file);
        EXPECT_TRUE(said.all) << r.err << ": in virtual pace the program waits for the encoder";
        EXPECT_EQ(static_cast<int>(pts.size()), said.kept) << r.err << ": every frame is kept";
        for (size_t i = 1; i < pts.size(); ++i) EXPECT_GT(pts[i], pts[i - 1]) << file << " frame " << i;
        EXPECT_NEAR(pts.front(), 0.0, 0.001) << file;
        const double length = std::atof(
            shell("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'").c_str());
        EXPECT_NEAR(length, 2.0, 0.002) << file << ": the last picture held to the end";
    }
}


// A recording that the program's end stops (its time limit, or an ending
// signal) is a whole file under its name, with every frame the terminal says.
class RecordingEnd : public ::testing::TestWithParam<int> {};

TEST_P(RecordingEnd, LeavesTheFileWhole)
{
    if (!e2e::installed("ffprobe")) GTEST_SKIP() << "needs ffprobe";
    const int sig = GetParam();
    const std::string dir = e2e::copy_of_worlds("record-end-" + std::to_string(sig));
    e2e::write_file(dir + "/script.txt", "wait 300\nrecord run.mp4\n");
    std::map<std::string, std::string> env = e2e::environment();
    env["DESKVR_VIDEO"] = "headless";
    env["DESKVR_COM1"] = "serbox";
    env["DESKVR_LPT1"] = "none";
    env["DESKVR_GLOVE"] = "wave";
    env["DESKVR_CLOCK"] = "real";  // the program runs on until it is ended
    env["DESKVR_SCRIPT"] = dir + "/script.txt";
    env["DESKVR_TIMEOUT"] = sig ? "120" : "2";
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    std::vector<std::string> strings;
    for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
    const std::string err_path = dir + "/err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !std::freopen(err_path.c_str(), "w", stderr) ||
            !std::freopen("/dev/null", "r", stdin))
            _exit(126);
        e2e::exec_child({e2e::program("demo/demo")}, strings);
    }
    ASSERT_GT(pid, 0);
    if (sig) {
        std::error_code ec;
        EXPECT_TRUE(e2e::eventually([&] { return fs::exists(dir + "/.run.part.mp4", ec); })) << "recording";
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        kill(pid, sig);
    }
    int status = 0;
    ASSERT_TRUE(e2e::ended(pid, &status));
    const std::string err = e2e::read_file(err_path);
    if (err.find("no video encoder") != std::string::npos) GTEST_SKIP() << "built without FFmpeg";
    EXPECT_TRUE(sig ? WIFEXITED(status) || WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 124)
        << status;
    EXPECT_FALSE(fs::exists(dir + "/.run.part.mp4")) << err;
    const Recorded said = recorded(err, "run.mp4");
    ASSERT_TRUE(said.said) << err;
    EXPECT_GT(said.kept, 5) << err;
    EXPECT_EQ(static_cast<int>(frame_times(dir + "/run.mp4", "pts_time").size()), said.kept)
        << err << ": the file holds every frame kept";
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordingEnd, ::testing::Values(0, SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
    return info.param == 0 ? std::string("time_limit") : "signal_" + std::to_string(info.param);
});

// The frames of a GIF as FFmpeg decodes them, `w` x `h` in RGB.
std::vector<std::vector<uint8_t>> gif_frames(const std::string& path, int w, int h)
{
    std::vector<std::vector<uint8_t>> frames;
    FILE* p = popen(("ffmpeg -v error -f gif -i '" + path + "' -f rawvideo -pix_fmt rgb24 -fps_mode passthrough -").c_str(),
                    "r");
    if (!p) return frames;
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3);
    while (std::fread(frame.data(), 1, frame.size(), p) == frame.size()) frames.push_back(frame);
    pclose(p);
    return frames;
}

// A GIF recorded in stereo holds what the window shows: the composed
// picture (the script's PNG snap of it), side by side exactly, as anaglyph
// in its own colours or, past 256 of them, the nearest of the fixed palette.
struct StereoGif {
    const char* mode;
    int width;
    const char* aspect;
};

class StereoRecording : public ::testing::TestWithParam<StereoGif> {};

TEST_P(StereoRecording, HoldsTheComposedPicture)
{
    if (!e2e::installed("ffmpeg") || !e2e::installed("ffprobe")) GTEST_SKIP() << "needs ffmpeg and ffprobe";
    const StereoGif& c = GetParam();
    const std::string dir = e2e::copy_of_worlds(std::string("record-stereo-") + c.mode);
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = "wait 1000\nrecord run.gif\nwait 500\nsnap eyes.png\nrecord stop\nkey q\nkey y\n";
    o.env = {{"DESKVR_STEREO", c.mode}, {"DESKVR_GLOVE", "still"}};
    const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), {"-3", "-2"}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    pc::RgbPicture eyes;
    std::string error;
    ASSERT_TRUE(pc::read_png_rgb(dir + "/eyes.png", &eyes, &error)) << error;
    ASSERT_EQ(eyes.width, c.width);
    EXPECT_EQ(shell("ffprobe -v error -show_entries stream=width,height,sample_aspect_ratio -of csv=p=0 '" + dir +
                    "/run.gif'"),
              std::to_string(c.width) + ",200," + c.aspect + "\n")
        << "the composed picture's size, its pixels as tall as they are shown";
    const auto frames = gif_frames(dir + "/run.gif", eyes.width, eyes.height);
    ASSERT_FALSE(frames.empty());
    const std::vector<uint8_t>& last = frames.back();
    const bool fixed = r.err.find(" in the fixed palette") != std::string::npos;
    EXPECT_EQ(fixed, r.err.find("more than 256 colours") != std::string::npos) << "said once as it began: " << r.err;
    pc::GifFrame want;
    const bool exact = pc::gif_frame_of(eyes, &want);
    EXPECT_EQ(exact, !fixed) << r.err;
    size_t differ = 0;
    for (size_t i = 0; i < last.size() / 3; ++i) differ += std::memcmp(&last[i * 3], want.colour_at(i), 3) != 0;
    EXPECT_EQ(differ, 0u) << c.mode << (exact ? ": exactly" : ": in the fixed palette");
    if (std::string(c.mode) == "sbs") {
        EXPECT_TRUE(exact) << "both eyes in the page's 256 colours";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StereoRecording,
                         ::testing::Values(StereoGif{"sbs", 640, "53:64"}, StereoGif{"anaglyph", 320, "53:64"}),
                         [](const auto& info) { return std::string(info.param.mode); });

// demo in a window on a virtual X server, its captures into `shots`, the
// page snapped by the script at `page.png` once it is in graphics.
struct WindowedDemo {
    e2e::VirtualX x{"1024x768x24"};
    std::string dir, shots, xdo;
    pid_t pid = -1;

    WindowedDemo(const std::string& name, const std::map<std::string, std::string>& settings)
    {
        xdo = "env DISPLAY=" + x.display() + " xdotool ";
        dir = e2e::copy_of_worlds(name);
        shots = dir + "/shots";
        e2e::write_file(dir + "/script.txt", "wait 1000\nsnap page.png\n");
        std::map<std::string, std::string> env = e2e::environment();
        for (const char* k : {"DESKVR_CLOCK", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DESKVR_SCREENSHOT", "DESKVR_FILTER"})
            env.erase(k);
        env["DISPLAY"] = x.display();
        env["DESKVR_VIDEO"] = "window";
        env["DESKVR_GLOVE"] = "still";
        env["DESKVR_COM1"] = "serbox";
        env["DESKVR_LPT1"] = "none";
        env["DESKVR_SCALE"] = "2";
        env["DESKVR_SCRIPT"] = dir + "/script.txt";
        env["DESKVR_TIMEOUT"] = "300";
        env["DESKVR_CAPTURES"] = shots;
        env["ASAN_OPTIONS"] = "detect_leaks=0";
        for (const auto& [k, v] : settings) env[k] = v;
        // No settings file but the test's own (a remembered window would change the size).
        env["HOME"] = dir;
        env.erase("XDG_CONFIG_HOME");
        std::vector<std::string> strings;
        for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
        const std::string err = dir + "/err.txt";
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0 || !std::freopen(err.c_str(), "w", stderr)) _exit(126);
            e2e::exec_child({e2e::program("demo/demo")}, strings);
        }
    }

    // A test that stops early leaves no program behind on a server that is gone.
    ~WindowedDemo()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    WindowedDemo(const WindowedDemo&) = delete;
    WindowedDemo& operator=(const WindowedDemo&) = delete;

    // What it said on its error stream so far.
    std::string said() const { return e2e::read_file(dir + "/err.txt"); }

    int threads() const
    {
        int n = 0;
        std::error_code ec;
        for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
             !ec && it != fs::directory_iterator(); it.increment(ec))
            ++n;
        return n;
    }

    bool in_graphics() const
    {
        std::error_code ec;
        return pid > 0 && e2e::eventually([&] { return fs::exists(dir + "/page.png", ec); });
    }

    // The window's place and size on the screen.
    void geometry(int* x0, int* y0, int* w, int* h) const
    {
        const std::string where = shell(xdo + "search --name 'demo \\(deskvr\\)' getwindowgeometry --shell");
        const auto number = [&](const char* key) {
            const size_t at = where.find(key);
            return at == std::string::npos ? 0 : std::atoi(where.c_str() + at + std::strlen(key));
        };
        *x0 = number("\nX=");
        *y0 = number("\nY=");
        *w = number("\nWIDTH=");
        *h = number("\nHEIGHT=");
    }

    // The whole screen as it is now.
    pc::RgbPicture screen() const
    {
        const std::string file = dir + "/screen.png";
        shell("ffmpeg -v error -y -f x11grab -video_size 1024x768 -i " + x.display() + " -frames:v 1 -update 1 '" + file +
              "'");
        pc::RgbPicture picture;
        std::string error;
        EXPECT_TRUE(pc::read_png_rgb(file, &picture, &error)) << error;
        return picture;
    }

    // F12, and the capture it saved as `name`.
    pc::RgbPicture screenshot(const std::string& name) const
    {
        shell(xdo + "key F12");
        std::error_code ec;
        pc::RgbPicture shot;
        EXPECT_TRUE(e2e::eventually([&] { return fs::exists(shots + "/" + name, ec); })) << "into the capture folder";
        std::string error;
        EXPECT_TRUE(pc::read_png_rgb(shots + "/" + name, &shot, &error)) << error;
        return shot;
    }

    bool quits()
    {
        shell(xdo + "key q");
        shell(xdo + "key y");
        int status = 0;
        return e2e::ended(pid, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

bool have_window_tools()
{
    return e2e::installed("Xvfb") && e2e::installed("xdotool") && e2e::installed("ffmpeg");
}

// F12 at a window's size and filter is the window's picture itself, pixel
// for pixel (taken before the note that names it comes over it).
struct ShownCase {
    const char* filter;
    int window_w, window_h;  // 0: the window as it opens (a factor of 2)
    int picture_w, picture_h;
};

class ShownCapture : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownCapture, IsTheWindowsPicturePixelForPixel)
{
#ifndef DESKVR_HAVE_SDL
    GTEST_SKIP() << "no window in this build";
#endif
    if (!have_window_tools()) GTEST_SKIP() << "needs Xvfb, xdotool and ffmpeg";
    const ShownCase& c = GetParam();
    WindowedDemo demo(std::string("shown-") + c.filter + "-" + std::to_string(c.window_w),
                      {{"DESKVR_FILTER", c.filter}});
    ASSERT_TRUE(demo.in_graphics());
    if (c.window_w)
        shell(demo.xdo + "search --name 'demo \\(deskvr\\)' windowsize " + std::to_string(c.window_w) + " " +
              std::to_string(c.window_h));
    int x0 = 0, y0 = 0, w = 0, h = 0;
    ASSERT_TRUE(e2e::eventually([&] {
        demo.geometry(&x0, &y0, &w, &h);
        return w == (c.window_w ? c.window_w : c.picture_w) && h == (c.window_h ? c.window_h : c.picture_h);
    })) << w << "x" << h;
    // The picture, letterboxed in the middle of the window.
    x0 += (w - c.picture_w) / 2;
    y0 += (h - c.picture_h) / 2;
    // Drawn at its new size: the screen stands still.
    pc::RgbPicture window = demo.screen();
    ASSERT_TRUE(e2e::eventually([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pc::RgbPicture again = demo.screen();
        std::swap(again, window);
        return window.width == 1024 && again.rgb == window.rgb;
    }));
    const pc::RgbPicture shot = demo.screenshot("demo-001.png");
    ASSERT_EQ(shot.width, c.picture_w);
    ASSERT_EQ(shot.height, c.picture_h);
    int differ = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t *a = window.at(x0 + x, y0 + y), *b = shot.at(x, y);
            differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    EXPECT_EQ(differ, 0) << c.filter << " at " << c.picture_w << "x" << c.picture_h << ": the window's picture is in "
                         << demo.dir << "/window.png";
    if (differ) {
        pc::RgbPicture seen = shot;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) std::copy_n(window.at(x0 + x, y0 + y), 3, &seen.rgb[(y * shot.width + x) * 3]);
        std::string error;
        pc::write_png_rgb(seen, demo.dir + "/window.png", &error);
    }
    EXPECT_TRUE(demo.quits());
}

INSTANTIATE_TEST_SUITE_P(SizesAndFilters, ShownCapture,
                         ::testing::Values(ShownCase{"sharp", 0, 0, 640, 480},
                                           ShownCase{"sharp", 760, 600, 760, 570},
                                           ShownCase{"nearest", 700, 500, 666, 500},
                                           ShownCase{"smooth", 820, 560, 746, 560}),
                         [](const auto& info) {
                             return std::string(info.param.filter) + "_" + std::to_string(info.param.picture_w);
                         });

TEST(Captures, F12SavesThePictureAsShownAndF11RecordsWithTheNotesOverTheWindowOnly)
{
#ifndef DESKVR_HAVE_SDL
    GTEST_SKIP() << "no window in this build";
#endif
    if (!have_window_tools()) GTEST_SKIP() << "needs Xvfb, xdotool and ffmpeg";
    WindowedDemo demo("captures-window", {});
    ASSERT_FALSE(demo.x.display().empty());
    ASSERT_TRUE(demo.in_graphics()) << "demo is in graphics";
    const std::string& xdo = demo.xdo;
    const std::string& shots = demo.shots;
    std::error_code ec;
    const pc::Picture page = e2e::picture(demo.dir + "/page.png");
    ASSERT_EQ(page.width, 320);
    // The keys go to the window under the pointer, which is left where it
    // is (over it): moving it would move the PC's pointer.
    const pc::RgbPicture shot = demo.screenshot("demo-001.png");
    ASSERT_EQ(shot.width, 640) << "4:3 at the window's factor of 2";
    ASSERT_EQ(shot.height, 480);
    pc::RgbPicture want, rgb;
    pc::to_rgb(page, &rgb);
    pc::shown_picture(rgb, 640, 480, pc::Settings::Filter::sharp, &want);
    EXPECT_TRUE(shot.rgb == want.rgb) << "the page through the sharp filter, without the note over it";

    // The window itself, note and all, while the note says what was saved.
    const pc::RgbPicture window = demo.screen();
    int wx = 0, wy = 0, ww = 0, wh = 0;
    demo.geometry(&wx, &wy, &ww, &wh);
    // Where the window and the capture differ: the note's box at the
    // picture's top left, with white letters in it.
    int differ = 0, white = 0, elsewhere = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t* c = window.at(std::min(window.width - 1, wx + x), std::min(window.height - 1, wy + y));
            const uint8_t* s = shot.at(x, y);
            if (c[0] == s[0] && c[1] == s[1] && c[2] == s[2]) continue;
            ++differ;
            white += c[0] == 255 && c[1] == 255 && c[2] == 255;
            elsewhere += x >= 320 || y >= 48;
        }
    EXPECT_GT(white, 100) << "the note's letters over the picture";
    EXPECT_GT(differ, white) << "on its dark box";
    EXPECT_EQ(elsewhere, 0) << "the rest of the window is the capture";

    shell(xdo + "key F11");
    ASSERT_TRUE(e2e::eventually([&] {
        for (const auto& e : fs::directory_iterator(shots, ec))
            if (e.path().extension() == ".gif") return true;
        return false;
    })) << "a recording is being made";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    shell(xdo + "key F11");
    ASSERT_TRUE(e2e::eventually([&] { return fs::exists(shots + "/demo-001.gif", ec); })) << "and ends under its name";
    EXPECT_EQ(shell("ffprobe -v error -show_entries stream=width,height,sample_aspect_ratio -of csv=p=0 '" + shots +
                    "/demo-001.gif'"),
              "320,200,53:64\n")
        << "the PC's page, its pixels as tall as they were";

    EXPECT_TRUE(demo.quits());
}

// A video recorded in a window is encoded on one thread more, which goes
// with the recording; the file holds every frame the terminal says it kept.
TEST(Captures, AWindowsVideoIsEncodedOnOneMoreThreadAndKeepsItsFrames)
{
#ifndef DESKVR_HAVE_SDL
    GTEST_SKIP() << "no window in this build";
#endif
    if (!have_window_tools() || !e2e::installed("ffprobe")) GTEST_SKIP() << "needs Xvfb, xdotool and ffmpeg";
    WindowedDemo demo("captures-video", {{"DESKVR_RECORD", "mp4"}, {"DESKVR_GLOVE", "wave"}});
    ASSERT_TRUE(demo.in_graphics());
    const int before = demo.threads();
    EXPECT_LE(before, 2) << "the program's and the ending signals' (which keeps the time limit too)";
    shell(demo.xdo + "key F11");
    std::error_code ec;
    ASSERT_TRUE(e2e::eventually([&] { return fs::exists(demo.shots + "/.demo-001.part.mp4", ec); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (demo.said().find("no video encoder") != std::string::npos) GTEST_SKIP() << "built without FFmpeg";
    EXPECT_EQ(demo.threads(), before + 1) << "the encoder's";
    shell(demo.xdo + "key F11");
    ASSERT_TRUE(e2e::eventually([&] { return fs::exists(demo.shots + "/demo-001.mp4", ec); }));
    ASSERT_TRUE(e2e::eventually([&] { return demo.threads() == before; })) << "it ends with the recording";
    EXPECT_TRUE(demo.quits());
    const std::string err = demo.said();
    const Recorded said = recorded(err, demo.shots + "/demo-001.mp4");
    ASSERT_TRUE(said.said) << err;
    EXPECT_GT(said.kept, 10) << err;
    // An encoder that fell behind (a loaded machine) said so once before.
    EXPECT_EQ(said.all, err.find("the encoder cannot keep up; frames are left out") == std::string::npos) << err;
    EXPECT_EQ(static_cast<int>(frame_times(demo.shots + "/demo-001.mp4", "pts_time").size()), said.kept) << err;
}

}  // namespace
