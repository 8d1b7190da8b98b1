// The stand-alone glovebox as a user runs it: its name line, the box
// protocol on its pseudo-terminal, and a glove moved by keys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace {

// Runs the glovebox program as a child process and talks to it over two separate channels: key
// presses and printed text go through pipes, protocol bytes through the pseudo-terminal the
// program names. A test first waits for the line with that name, opens it, and can then send and
// receive. Output is consumed as it is searched, so waits must follow the order in which the
// program prints. Closing the key pipe is what ends the program.
class Glovebox {
public:
    explicit Glovebox(const char* option = nullptr)
    {
        const std::string path = std::string(DESKVR_BINARY_DIR) + "/tools/glovebox/glovebox";
        int in[2], out[2];
        // On failure the members stay at -1, which the destructor takes as nothing to close or
        // wait for.
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // If the child kept the write end of its own input, it would never see end of file
            // when the test closes its side.
            close(in[1]);
            close(out[0]);
            if (option) dup2(out[1], 2);  // its notes too
            // A null option ends the argument list early, so the program then runs with no
            // arguments.
            execl(path.c_str(), path.c_str(), option, static_cast<char*>(nullptr));
            // Reached if the program could not be started. _exit leaves without running the test
            // program's exit handlers or flushing its copied buffers.
            _exit(127);
        }
        close(in[0]);
        // With the parent's copy closed, read returns 0 once the child is gone, and wait_line can
        // give up at once.
        close(out[1]);
        keys_ = in[1];
        output_ = out[0];
    }
    ~Glovebox()
    {
        // The keys are closed before the wait: the program takes end of input as its signal to
        // leave, and waitpid in the other order could block forever. After finish() both members
        // are -1 and these steps are skipped.
        if (keys_ >= 0) close(keys_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        if (output_ >= 0) close(output_);
        if (line_ >= 0) close(line_);
    }
    // The next line of its output that matches, within a few seconds.
    bool wait_line(const std::string& pattern, std::smatch* m = nullptr)
    {
        const std::regex re(pattern);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            size_t nl;
            // Lines up to and including the match are dropped, later ones kept: searching
            // "a\nb\nc\n" for b leaves "c\n". A line without its newline yet stays until the rest
            // arrives.
            while ((nl = pending_.find('\n')) != std::string::npos) {
                last_ = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                std::smatch local;
                if (std::regex_search(last_, local, re)) {
                    if (m) {
                        // A match result points into the string it searched. last_ changes with
                        // the next line looked at, so the caller's result is made on a copy that
                        // stays put until another call asks for a match.
                        line_text_ = last_;
                        std::regex_search(line_text_, *m, re);
                    }
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() > end) return false;
            struct pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[256];
                const ssize_t n = read(output_, buf, sizeof buf);
                if (n <= 0) return false;
                pending_.append(buf, static_cast<size_t>(n));
            }
        }
    }
    void press(const std::string& k) { ASSERT_EQ(write(keys_, k.data(), k.size()), static_cast<ssize_t>(k.size())); }
    void open_line(const std::string& name) { line_ = open(name.c_str(), O_RDWR | O_NOCTTY); }
    void send(const std::string& s) { ASSERT_EQ(write(line_, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    std::vector<uint8_t> receive(size_t n, double seconds = 3)
    {
        std::vector<uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                std::chrono::duration<double>(seconds));
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            struct pollfd p{line_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                uint8_t buf[64];
                // Asks for no more than is still missing, so extra bytes stay in the terminal for
                // the next receive. When time runs out the result is simply shorter.
                const ssize_t r = read(line_, buf, std::min(sizeof buf, n - got.size()));
                if (r > 0) got.insert(got.end(), buf, buf + r);
            }
        }
        return got;
    }
    int finish()
    {
        close(keys_);
        keys_ = -1;
        int status = -1;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    const std::string& last() const { return last_; }

private:
    pid_t pid_ = -1;
    int keys_ = -1, output_ = -1, line_ = -1;
    std::string pending_, last_, line_text_;
};

TEST(Glovebox, AnswersTheProtocolFromAGloveMovedByKeys)
{
    const std::string program = std::string(DESKVR_BINARY_DIR) + "/tools/glovebox/glovebox";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program << " is not built";
    Glovebox box;
    std::smatch m;
    ASSERT_TRUE(box.wait_line("the box is on (/dev/pts/[0-9]+)", &m));
    const std::string name = m[1];
    box.open_line(name);

    box.send("A");  // command mode: no answer
    // The line feed after ESC also ends the line that the stray A began; otherwise D0 would arrive
    // as AD0, which is not the command.
    box.send("\x1b\nD0\nA");
    // The start byte, then x, y, z, roll, fingers and keys, where 0xFF is no key. Exactly seven
    // bytes are taken, so a wrong answer to the first A would be left over and spoil the next
    // packet.
    EXPECT_EQ(box.receive(7), (std::vector<uint8_t>{0xA0, 0, 0, 0, 0, 0, 0xFF}));

    box.press("\x1b[C\x1b[C.qqf");  // right twice, roll one step, then a fist
    ASSERT_TRUE(box.wait_line("x   \\+8 .* rot  1 .*fingers 3333")) << box.last();
    box.press("o" "w" "l");        // open, index bent once, keypad 13
    // Keys and protocol bytes travel separately with no order between them, so the printed state
    // must show the keys were handled before A is sent. Each finger takes two bits, the first
    // highest: 0100 is 00 01 00 00, or 0x10.
    ASSERT_TRUE(box.wait_line("fingers 0100 \\(0x10\\)  keys 0x0D")) << box.last();
    box.send("A");
    EXPECT_EQ(box.receive(7), (std::vector<uint8_t>{0xA0, 8, 0, 0, 1, 0x10, 0x0D}));

    box.send("\x1b\nA");  // back in command mode
    // Silence can only be shown by waiting it out, hence the short limit.
    EXPECT_TRUE(box.receive(1, 0.2).empty());
    const int status = box.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// --pad with no pad plugged in: said once, the glove held still in the
// middle, and the keypad keys still give their codes.
TEST(Glovebox, APadGloveWithoutAPadHoldsStill)
{
    Glovebox box("--pad");
    std::smatch m;
    // The name line has to be waited for before the note, since a wait throws away what it passes
    // over.
    ASSERT_TRUE(box.wait_line("the box is on (/dev/pts/[0-9]+)", &m));
    const std::string name = m[1];
    ASSERT_TRUE(box.wait_line("^glovebox: --pad: no gamepad attached; the glove holds still until one comes$"))
        << box.last();
    box.open_line(name);
    box.press("\x1b[C\x1b[Cf" "l");  // moves that a pad glove does not take, and keypad 13
    // The keypad key was pressed last, so seeing its code shows the moves before it were read and
    // had no effect.
    ASSERT_TRUE(box.wait_line("x   \\+0 .*fingers 0000 \\(0x00\\)  keys 0x0D")) << box.last();
    box.send("\x1b\nD0\nA");
    EXPECT_EQ(box.receive(7), (std::vector<uint8_t>{0xA0, 0, 0, 0, 0, 0, 0x0D}));
    const int status = box.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
