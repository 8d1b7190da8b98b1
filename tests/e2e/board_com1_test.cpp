// hand against the glove box firmware on the simulated board: boardsim puts
// the board's serial line on a pseudo-terminal, hand runs headless with
// DESKVR_COM1 on it, and the waving glove on the board's pins moves the hand
// between snapshots. Real time, as with any outside device: the checks ask
// only that the hand is there and moves. The glove waves in the board's
// time, which a busy host lets pass slower than the PC's: snapshots are
// taken until the hand has moved, and a key on hand's terminal ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pc/host/snapshot.h"
#include "pc/linux/png.h"
#include "run.h"

namespace {

// boardsim as a child; its standard output is collected.
class Boardsim {
public:
    Boardsim()
    {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execl(DESKVR_BOARDSIM, DESKVR_BOARDSIM, "--glove", "wave", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
        // The first line names the pseudo-terminal.
        const std::regex pts("(/dev/pts/[0-9]+)");
        while (read_some(10'000)) {
            std::smatch m;
            if (std::regex_search(text_, m, pts)) {
                name_ = m[1];
                break;
            }
        }
    }
    ~Boardsim() { stop(); }

    const std::string& name() const { return name_; }

    // Ends boardsim and returns all it printed.
    std::string stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            while (read_some(10'000)) {
            }
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            close(out_);
        }
        return text_;
    }

private:
    bool read_some(int timeout_ms)
    {
        struct pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[512];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        text_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_, name_;
};

// Where the hand (drawn in white) is on a snapshot, and how much of it.
struct Spot {
    int pixels = 0;
    double x = 0, y = 0;
};

Spot hand_on(const std::string& png)
{
    pc::Picture p;
    std::string error;
    EXPECT_TRUE(pc::read_png(png, &p, &error)) << png << ": " << error;
    Spot s;
    auto white = [&](uint8_t i) { return p.palette[3 * i] == 63 && p.palette[3 * i + 1] == 63 && p.palette[3 * i + 2] == 63; };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (white(p.at(x, y))) {
                ++s.pixels;
                s.x += x;
                s.y += y;
            }
    if (s.pixels) {
        s.x /= s.pixels;
        s.y /= s.pixels;
    }
    return s;
}

TEST(BoardOnCom1, HandFollowsTheGloveOnTheSimulatedBoard)
{
    Boardsim board;
    ASSERT_FALSE(board.name().empty()) << board.stop();
    const std::string dir = e2e::fresh_dir("board-hand");
    constexpr int most = 40;
    const auto snap = [&](int k) { return dir + "/" + std::to_string(k) + ".png"; };
    e2e::RunOptions o;
    o.env = {{"DESKVR_COM1", board.name()}};
    o.timeout_s = 120;
    o.script = "wait 300\nkey Space\nwait 1500\n";
    for (int k = 0; k <= most; ++k) o.script += "snap " + snap(k) + "\nwait 1200\n";
    e2e::Pty hand;
    ASSERT_TRUE(hand.ok());
    hand.spawn({e2e::program("hand/hand")}, e2e::run_environment(o, dir), dir);

    std::vector<Spot> spots;
    double moved = 0;
    while (static_cast<int>(spots.size()) < most && !(spots.size() >= 3 && moved > 5.0)) {
        // A snapshot is whole once the next one is there.
        const int k = static_cast<int>(spots.size());
        ASSERT_TRUE(hand.until([&] { return std::filesystem::exists(snap(k + 1)); })) << hand.seen << board.stop();
        spots.push_back(hand_on(snap(k)));
        EXPECT_GT(spots.back().pixels, 100) << "no hand on snapshot " << k;
        if (k > 0) moved = std::max(moved, std::hypot(spots[k].x - spots[k - 1].x, spots[k].y - spots[k - 1].y));
    }
    hand.type("x");  // any key ends the game
    const int status = hand.finish();
    const std::string said = board.stop();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << hand.seen << said;
    EXPECT_GT(moved, 5.0) << "the hand stayed where it was over " << spots.size() << " snapshots";

    // boardsim counts the packets it sent: hand asked for one every frame.
    const std::regex count("([0-9]+) packets in");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(said, m, count)) << said;
    EXPECT_GT(std::stoi(m[1]), 20) << said;
}

}  // namespace
