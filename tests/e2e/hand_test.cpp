// hand, run headless as a user would: the banner and the start key, the
// room, hand and cube on screen, the exclusive-or erase, a view change by
// glove key, and the ways out (PC key, glove key 0x0A with the box left in
// command mode, graphics that cannot start).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "run.h"
#include "pc/graphics.h"
#include "pc/host/snapshot.h"

namespace {

const std::string banner =
    " HAND - Ein einfaches Demo zum Projekt 'Lumenfeld'\n"
    "        aus der Zeitschrift Rundblick 9, 10, 11 und 12/1992.\n"
    " Hand ist in kurzer Zeit entstanden. Der Umgang mit dem\n"
    " PowerGlove, serbox und Hand erfordert entwas \u00dcbung.\n"
    " -> Geben Sie also nicht so schnell auf.\n"
    " -> Tips und Tricks finden Sie in der Datei HAND.TXT\n"
    " Viel Spass im virtuellen Squash-Center.\n"
    "\n"
    " Taste dr\u00fccken...\n";

// A run with the simulated box on COM1; `glove` lines of the script set its samples.
e2e::RunResult run_hand(const std::string& dir, const std::string& script)
{
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = script;
    o.env = {{"DESKVR_COM1", "serbox"}};
    o.timeout_s = 30;
    return e2e::run(e2e::program("hand/hand"), {}, o);
}

// The glove closed round the cube (key 0x82 catches it), so that the
// picture no longer depends on how many frames have passed.
const char* const held_at_a = "glove -30 -20 25 1 0x3F 0x82\n";
const char* const held_at_b = "glove 45 10 10 10 0x3F 0x82\n";

TEST(Hand, ShowsTheRoomTheHandAndTheHeldCube)
{
    const std::string dir = e2e::fresh_dir("hand-room");
    const e2e::RunResult r = run_hand(dir, std::string(held_at_a) +
                                               "wait 100\n"
                                               "key Space\n"
                                               "wait 300\n"
                                               "snap room.png\n"
                                               "key q\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner);
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(dir + "/room.png", "hand-room", &message)) << message;

    // The far wall's corners where the start view projects them, in blue
    // (DAC 1), and its dotted vertical centre line at x 311.
    const pc::Picture p = e2e::picture(dir + "/room.png");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 350);
    for (const auto& [x, y] : {std::pair{403, 118}, std::pair{217, 118}, std::pair{217, 210}, std::pair{403, 210}})
        EXPECT_EQ(p.at(x, y), 1) << x << "," << y;
    int on = 0, off = 0;
    for (int y = 119; y < 210; ++y) (p.at(311, y) == 1 ? on : off)++;
    EXPECT_GT(on, 30);
    EXPECT_GT(off, 30);
    // The hand in white (63) and the cube in light red (60).
    int white = 0, red = 0;
    for (uint8_t v : p.pixels) {
        white += v == 63;
        red += v == 60;
    }
    EXPECT_GT(white, 200);
    EXPECT_GT(red, 10);
}

TEST(Hand, MovingHandLeavesNoTrace)
{
    // From A to B, and straight at B: the same picture, so every figure drawn
    // at A has been taken away again from both pages.
    const std::string moved = e2e::fresh_dir("hand-moved");
    const e2e::RunResult a = run_hand(moved, std::string(held_at_a) +
                                                 "wait 100\n"
                                                 "key Space\n"
                                                 "wait 200\n" +
                                                 held_at_b +
                                                 "wait 200\n"
                                                 "snap b.png\n"
                                                 "key q\n");
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string direct = e2e::fresh_dir("hand-direct");
    const e2e::RunResult b = run_hand(direct, std::string(held_at_b) +
                                                  "wait 100\n"
                                                  "key Space\n"
                                                  "wait 200\n"
                                                  "snap b.png\n"
                                                  "key q\n");
    ASSERT_EQ(b.status, 0) << b.err;
    const pc::Picture after_move = e2e::picture(moved + "/b.png");
    const pc::Picture at_once = e2e::picture(direct + "/b.png");
    EXPECT_EQ(after_move.pixels, at_once.pixels);
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(moved + "/b.png", "hand-moved", &message)) << message;
}

TEST(Hand, GloveKeyFiveMovesTheEyeBackToItsLimit)
{
    // Key 5 held for many frames: the view goes back to z -300 and stops;
    // each step redraws both pages.
    const std::string dir = e2e::fresh_dir("hand-far");
    const e2e::RunResult r = run_hand(dir, std::string(held_at_a) +
                                               "wait 100\n"
                                               "key Space\n"
                                               "wait 100\n"
                                               "glove -30 -20 25 1 0x3F 5\n"
                                               "wait 1500\n" +
                                               held_at_a +
                                               "wait 100\n"
                                               "snap far.png\n"
                                               "key q\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(dir + "/far.png", "hand-far-view", &message)) << message;
    // The far wall's top right corner from (30, 30, -300): (414, 112).
    const pc::Picture p = e2e::picture(dir + "/far.png");
    EXPECT_EQ(p.at(414, 112), 1);
    EXPECT_NE(p.at(403, 118), 1);
}

TEST(Hand, AnyPcKeyEndsIt)
{
    const std::string dir = e2e::fresh_dir("hand-key");
    const e2e::RunResult r = run_hand(dir,
                                      "wait 50\n"
                                      "key Left\n"
                                      "wait 200\n"
                                      "key Esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner);
}

// A glove box of the test's own on a pseudo-terminal given to COM1: it
// answers each "A" with a packet and hears everything the program sends.
class PtyBox {
public:
    PtyBox()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (!name) return;
        path_ = name;
        // Held open, so that the line stays up while the program opens and
        // closes its end; raw, so that packets pass unchanged.
        slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
        struct termios t;
        if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return;
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        thread_ = std::thread([this] { serve(); });
    }
    ~PtyBox()
    {
        stop();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    const std::string& path() const { return path_; }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::string heard()
    {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    int packets() const { return packets_; }

    // Packets from this number on carry keypad code 0x0A.
    static constexpr int end_after = 30;

private:
    void serve()
    {
        while (!stop_) {
            struct pollfd pfd{master_, POLLIN, 0};
            if (poll(&pfd, 1, 10) <= 0 || !(pfd.revents & POLLIN)) continue;
            char buf[256];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            for (ssize_t i = 0; i < n; ++i) {
                heard_ += buf[i];
                if (buf[i] != 'A') continue;
                const unsigned char keys = packets_ >= end_after ? 0x0A : 0xFF;
                const unsigned char packet[7] = {0xA0, 10, 20, 5, 2, 0x3F, keys};
                if (write(master_, packet, sizeof packet) != sizeof packet) return;
                ++packets_;
            }
        }
    }

    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string heard_;
    std::atomic<int> packets_{0};
};

TEST(Hand, GloveKeyTenEndsItWithTheBoxInCommandMode)
{
    PtyBox box;
    ASSERT_FALSE(box.path().empty());
    e2e::RunOptions o;
    o.script = "wait 50\nkey Space\n";
    o.env = {{"DESKVR_COM1", box.path()}};
    o.timeout_s = 30;
    const e2e::RunResult r = e2e::run(e2e::program("hand/hand"), {}, o);
    box.stop();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner);
    const std::string heard = box.heard();
    // Data mode 0 and the first request, then one request per frame.
    EXPECT_EQ(heard.rfind("\x1b\nD0\nA", 0), 0u) << heard;
    EXPECT_GT(box.packets(), PtyBox::end_after);
    // The last words on the line put the box back in command mode.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.substr(heard.size() - 2), "\x1b\n");
}

TEST(Hand, GraphicsThatCannotStartAreReported)
{
    e2e::RunOptions o;
    o.script = "wait 50\nkey Space\n";
    o.env = {{"DESKVR_COM1", "serbox"}, {"DESKVR_VIDEO", "window"}};
    o.timeout_s = 30;
    const e2e::RunResult r = e2e::run(e2e::program("hand/hand"), {}, o);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, banner + "Hand: BGI-Fehler: \n" + grapherrormsg(grNotDetected) + "\n");
}

}  // namespace
