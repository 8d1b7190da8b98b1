// demo end to end with a glove: the hand figure posed by glove samples from
// the simulated box, and from a box played by the test itself on a
// pseudo-terminal, which also hears every byte demo sends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "run.h"


namespace {

namespace fs = std::filesystem;

// Glove poses, each held long enough for the filters to settle, in this
// order (the dead band of the filter remembers where a move came from).
struct HandPose {
    const char* name;
    const char* glove;  // x y z rot fingers keys
};
const HandPose poses[] = {
    {"demo-hand-open", "0 0 0 1 0x00 255"},       // flat hand, fingers up
    {"demo-hand-point", "20 10 15 3 0xCF 255"},   // nearer, up right, rolled 60 degrees: index out
    {"demo-hand-half", "-20 -10 -5 0 0xAA 255"},  // farther, down left, rolled back: every joint half bent
    {"demo-hand-fist", "0 0 0 1 0xFF 255"},       // a fist
};

TEST(DemoGlove, TheHandFollowsTheSimulatedBoxsGlove)
{
    const std::string dir = e2e::copy_of_worlds("demo-hand");
    std::string script;
    for (const HandPose& p : poses) script += std::string("glove ") + p.glove + "\nwait 800\nsnap " + p.name + ".png\n";
    // The fist from the side (the orbit turned 90 degrees): the fingers curl
    // towards the palm, the side the thumb stands out on.
    for (int i = 0; i < 9; ++i) script += "key Left\n";
    script += "wait 300\nsnap demo-hand-fist-side.png\nkey q\nkey y\n";
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = script;
    o.timeout_s = 60;
    o.env = {{"DESKVR_COM1", "serbox"}};
    const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), {}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const HandPose& p : poses) names.push_back(p.name);
    names.push_back("demo-hand-fist-side");
    for (const std::string& n : names) {
        std::string message;
        EXPECT_TRUE(e2e::matches_expected(dir + "/" + n + ".png", n, &message)) << message;
    }
}

// demo started with COM1 on a pseudo-terminal that the PC makes; the test
// reads its name from the error stream and plays the glove box on it.
class PtyDemo {
public:
    PtyDemo(const std::string& dir, const std::string& script)
    {
        std::map<std::string, std::string> env = e2e::environment();
        for (const char* k : {"DESKVR_GLOVE", "DESKVR_COM2", "DISPLAY", "WAYLAND_DISPLAY"}) env.erase(k);
        e2e::write_file(dir + "/script.txt", script);
        env["DESKVR_SCRIPT"] = dir + "/script.txt";
        env["DESKVR_VIDEO"] = "headless";
        env["DESKVR_COM1"] = "pty";
        env["DESKVR_LPT1"] = "none";
        env["DESKVR_TIMEOUT"] = "60";
        std::vector<std::string> strings;
        for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& s : strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string prog = e2e::program("demo/demo");
        char* argv[] = {prog.data(), nullptr};

        int err[2];
        if (pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(err[1], 2);
            close(err[0]);
            close(err[1]);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execve(prog.c_str(), argv, envp.data());
            _exit(127);
        }
        close(err[1]);
        err_fd_ = err[0];
        reader_ = std::thread([this] { read_errors(); });
    }
    ~PtyDemo()
    {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            wait();
        }
        if (reader_.joinable()) reader_.join();
        if (err_fd_ >= 0) close(err_fd_);
    }
    // The pseudo-terminal's name once demo has printed it; empty after
    // `seconds` (a guard against a demo that hangs, as long as its timeout).
    std::string line_name(double seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::smatch m;
        const std::regex line("deskvr: COM1 is (/dev/pts/[0-9]+)\n");
        while (std::chrono::steady_clock::now() < end) {
            const std::string e = errors();
            if (std::regex_search(e, m, line)) return m[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return "";
    }
    int wait()
    {
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }
    std::string errors()
    {
        std::lock_guard lock(mutex_);
        return err_;
    }

private:
    void read_errors()
    {
        char buf[1024];
        for (;;) {
            const ssize_t n = read(err_fd_, buf, sizeof buf);
            if (n <= 0) return;
            std::lock_guard lock(mutex_);
            err_.append(buf, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int err_fd_ = -1;
    int status_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string err_;
};

// The glove box: answers every "A" at once with a packet, of the first
// sample for the first `switch_at` requests and of the second after them,
// and keeps every byte it hears. Poses follow requests, not time, so that
// what demo shows at a pass does not depend on the host's speed.
class PtyBox {
public:
    PtyBox(const std::string& path, std::vector<uint8_t> first, std::vector<uint8_t> second, int switch_at)
        : first_(std::move(first)), second_(std::move(second)), switch_at_(switch_at)
    {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY);
        struct termios t;
        if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return;
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        thread_ = std::thread([this] { serve(); });
    }
    ~PtyBox()
    {
        stop();
        if (fd_ >= 0) close(fd_);
    }
    bool open_ok() const { return thread_.joinable(); }
    // Stops serving; what it heard and answered is final then.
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
    int packets()
    {
        std::lock_guard lock(mutex_);
        return packets_;
    }
    // Requests whose answer found demo's end of the line closed (the one it
    // sends ahead before it quits).
    int unanswered()
    {
        std::lock_guard lock(mutex_);
        return unanswered_;
    }

private:
    void serve()
    {
        while (!stop_) {
            struct pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, 10) <= 0) continue;
            if (!(pfd.revents & POLLIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // demo has closed its end
                continue;
            }
            char buf[256];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            for (ssize_t i = 0; i < n; ++i) {
                heard_ += buf[i];
                if (buf[i] != 'A') continue;
                const std::vector<uint8_t>& sample = packets_ + unanswered_ < switch_at_ ? first_ : second_;
                std::vector<uint8_t> packet{0xA0};
                packet.insert(packet.end(), sample.begin(), sample.end());
                if (write(fd_, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) {
                    if (errno == EIO) ++unanswered_;
                    return;
                }
                ++packets_;
            }
        }
    }

    int fd_ = -1;
    const std::vector<uint8_t> first_, second_;
    const int switch_at_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string heard_;
    int packets_ = 0;
    int unanswered_ = 0;
};

// Keys demo has no command for. The main loop takes one key per pass, and
// a script's key goes in when the program asks again after a pass that took
// none: `n` keys let 2n passes go by, each with its sample.
std::string idle_keys(int n)
{
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "key j\n";
    return keys;
}

TEST(DemoGlove, TheTestIsTheGloveBoxOnAPseudoTerminal)
{
    // Start-up reads the first sample and asks for the second; pass p then
    // reads sample p + 1. The first pose is in samples 1 to 30, snapped
    // after pass 20; the second from sample 31 on, snapped after pass 60:
    // each held well past the filters' few samples.
    constexpr int first_keys = 10, switch_at = 30, second_keys = 20;
    const std::string dir = e2e::copy_of_worlds("demo-pty");
    PtyDemo demo(dir, idle_keys(first_keys) + "snap open.png\n" + idle_keys(second_keys) +
                          "snap point.png\nkey q\nkey y\n");
    const std::string name = demo.line_name();
    ASSERT_FALSE(name.empty()) << demo.errors();
    // The first two poses of the simulated box's run, as packets.
    PtyBox box(name, {0, 0, 0, 1, 0x00, 0xFF}, {20, 10, 15, 3, 0xCF, 0xFF}, switch_at);
    ASSERT_TRUE(box.open_ok()) << name;
    EXPECT_EQ(demo.wait(), 0) << demo.errors();
    box.stop();

    // From start-up on: data mode 0, then nothing but requests, one per
    // sample read, each answered while demo's end of the line was open.
    const std::string heard = box.heard();
    ASSERT_GE(heard.size(), 6u) << heard;
    EXPECT_EQ(heard.substr(0, 5), std::string("\x1B\x0A\x44\x30\x0A", 5));
    EXPECT_EQ(heard.find_first_not_of('A', 5), std::string::npos) << "no re-synchronisation on a clean line";
    EXPECT_EQ(static_cast<int>(heard.size()) - 5, box.packets() + box.unanswered());
    EXPECT_GE(box.packets(), 2 * (first_keys + second_keys)) << "a request every pass";

    // The hand is posed as the packets said: as from the simulated box.
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(dir + "/open.png", "demo-hand-open", &message)) << message;
    EXPECT_TRUE(e2e::matches_expected(dir + "/point.png", "demo-hand-point", &message)) << message;
}

}  // namespace
