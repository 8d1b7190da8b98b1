// glovebox: a glove interface box for a person to play with. It opens a
// pseudo-terminal (or the serial device named on its command line), prints
// its name, and answers the box protocol from a glove moved with the keys of
// its own terminal, or by a gamepad, showing the current sample on one line.
//
//   glovebox            the box on a new /dev/pts/N
//   glovebox DEVICE     the box on a serial device (19200 bit/s, 8N1)
//   glovebox --pad ...  the glove follows the first gamepad
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "pc/host/glove_input.h"
#include "pc/host/glove_sim.h"
#include "pc/host/serial_box.h"
#include "pc/linux/serial_fd.h"
#include "pc/usage.h"

namespace {

constexpr const char* help =
    "keys:  arrows  move left/right, up/down      PgUp PgDn or + -  away/towards\n"
    "       , .     roll the wrist                q w e r  bend thumb, index, middle, ring\n"
    "       f       fist      o  open hand        space    back to the middle\n"
    "       keypad  0-9 codes 0-9, t 10, y 11, i 12, l 13, j 14, k 15, c 0x82 (held 0.3 s)\n"
    "       v       wave on/off                   x or Ctrl+C  quit\n"
    "with --pad the first gamepad moves the glove (see the README's table); the keypad keys\n"
    "still send their codes while the pad holds none, x and Ctrl+C still quit\n";

// At 4 units a press the 32nd press from the middle meets the end of the range: 31 presses give
// 124, and the next is clamped to 127.
constexpr int step = 4;
// A terminal reports key presses but no releases, so a keypad code is held for a fixed time
// instead.
constexpr auto key_hold = std::chrono::milliseconds(300);

uint64_t now_ns()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The glove as the keys have set it.
struct Glove {
    int x = 0, y = 0, z = 0, rot = 0;
    int bend[4] = {0, 0, 0, 0};
    // 0xFF stands for no key held. key_until starts at the clock's epoch, so no code counts as
    // held until the first keypad press.
    int key = 0xFF;
    std::chrono::steady_clock::time_point key_until{};
    bool wave = false;
};

// Guards glove, pad_glove and pad_clock. It is not recursive, so code that holds it must not call
// current_sample or key, which both lock it themselves.
std::mutex glove_mutex;
Glove glove;
pc::GloveSim wave(pc::GloveSim::Kind::wave);
std::atomic<unsigned long> answered{0};
// Negative means command mode, which is what the sample line shows until the host changes it.
std::atomic<int> box_mode{-1};

// With --pad: the gamepad's glove, on a clock of its own that follows the
// host's.
pc::Timeline pad_clock;
pc::GloveSim pad_glove(pc::GloveSim::Kind::gamepad);
bool use_pad = false;

// Picks one source per call: the gamepad if --pad was given, else the wave, else the glove set by
// the keys. With a pad, the v key therefore has no visible effect.
pc::GloveSample current_sample()
{
    std::lock_guard lock(glove_mutex);
    if (use_pad) {
        pad_clock.advance_to(now_ns());
        pc::GloveSample g = pad_glove.sample(pad_clock.now());
        // A code held on the pad wins; the terminal's keypad only fills in while the pad reports
        // 0xFF.
        if (g.keys == 0xFF && std::chrono::steady_clock::now() < glove.key_until) g.keys = glove.key;
        return g;
    }
    // The wave replaces the whole sample, keypad codes included. The key-set position stays in
    // glove and shows again when the wave is switched off.
    if (glove.wave) return wave.sample(now_ns());
    pc::GloveSample g;
    g.x = glove.x;
    g.y = glove.y;
    g.z = glove.z;
    g.rot = glove.rot;
    g.fingers = pc::pack_fingers(glove.bend[0], glove.bend[1], glove.bend[2], glove.bend[3]);
    // The code expires here by comparison with the clock, so no timer has to clear glove.key.
    g.keys = std::chrono::steady_clock::now() < glove.key_until ? glove.key : 0xFF;
    return g;
}

// The box end of the line: hears the host, answers requests.
class Box : public pc::LineReceiver {
public:
    explicit Box(pc::SerialLine* line) : line_(line) {}
    void receive(const uint8_t* data, size_t n) override
    {
        for (size_t i = 0; i < n; ++i) {
            // Bytes go through the protocol one at a time because one read may hold several
            // commands or only part of one. Each request gets its own packet, built from a sample
            // taken at that moment.
            const bool asked = protocol_.feed(data[i]);
            box_mode = protocol_.mode();
            if (!asked) continue;
            for (uint8_t b : pc::box_packet(current_sample())) line_->transmit(b);
            ++answered;
        }
    }
    // receive consumes every byte before it returns, so nothing is ever left waiting.
    size_t backlog() const override { return 0; }

private:
    // Not owned: main keeps the line alive longer than the box.
    pc::SerialLine* line_;
    pc::BoxProtocol protocol_;
};

// ---- the terminal ---------------------------------------------------------------

struct termios saved_terminal;
// Tells the exit and signal paths that saved_terminal holds real settings. It has a type that a
// signal handler may read.
volatile sig_atomic_t terminal_saved = 0;

void restore_terminal()
{
    if (terminal_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
}

// Puts the terminal back, then raises the signal again with its default action, so that the
// process still ends by that signal and its parent can see which one.
void on_signal(int sig)
{
    restore_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void raw_terminal()
{
    // When input is a pipe or file there are no settings to change, and its bytes are still read
    // as keys.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
    // Set only after tcgetattr has filled saved_terminal and before any handler is installed, so
    // that a restore writes back complete settings.
    terminal_saved = 1;
    std::atexit(restore_terminal);
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGABRT, SIGSEGV})
        std::signal(sig, on_signal);
    struct termios t = saved_terminal;
    // Without ICANON keys arrive without Enter, and without ECHO they do not disturb the sample
    // line. Without ISIG Ctrl+C arrives as byte 0x03, which key() takes as quit.
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    t.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    // With both at zero a read returns at once, giving 0 when no key is waiting. The end-of-input
    // test in main has to allow for that.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

int clamp8(int v) { return std::clamp(v, -128, 127); }

// Acts on one key; false to quit.
bool key(const std::string& k)
{
    std::lock_guard lock(glove_mutex);
    Glove& g = glove;
    // A new code replaces the one being held and starts the full hold time again.
    auto keypad = [&](int code) {
        g.key = code;
        g.key_until = std::chrono::steady_clock::now() + key_hold;
    };
    // Position stops at the ends of its range, while the wrist wraps around its 12 steps: adding
    // 11 modulo 12 is one step back without going negative, so 0 becomes 11.
    if (k == "left") g.x = clamp8(g.x - step);
    else if (k == "right") g.x = clamp8(g.x + step);
    else if (k == "up") g.y = clamp8(g.y + step);
    else if (k == "down") g.y = clamp8(g.y - step);
    else if (k == "pgup" || k == "+") g.z = clamp8(g.z + step);
    else if (k == "pgdn" || k == "-") g.z = clamp8(g.z - step);
    else if (k == ",") g.rot = (g.rot + 11) % 12;
    else if (k == ".") g.rot = (g.rot + 1) % 12;
    else if (k.size() == 1 && std::strchr("qwer", k[0])) {
        int& b = g.bend[std::strchr("qwer", k[0]) - "qwer"];
        // Bend runs 0, 1, 2, 3 and then back to 0, so a fourth press opens the finger again.
        b = (b + 1) & 3;
    } else if (k == "f") std::fill(g.bend, g.bend + 4, 3);
    else if (k == "o") std::fill(g.bend, g.bend + 4, 0);
    else if (k == " ") g.x = g.y = g.z = g.rot = 0;
    else if (k.size() == 1 && k[0] >= '0' && k[0] <= '9') keypad(k[0] - '0');
    else if (k == "t") keypad(10);
    else if (k == "y") keypad(11);
    else if (k == "i") keypad(12);
    else if (k == "l") keypad(13);
    else if (k == "j") keypad(14);
    else if (k == "k") keypad(15);
    else if (k == "c") keypad(0x82);
    else if (k == "v") g.wave = !g.wave;
    else if (k == "x" || k == "\x03" || k == "\x04") return false;
    // Keys without a meaning are ignored and the program carries on.
    return true;
}

// Splits terminal input into keys: characters, and the escape sequences of
// the arrows and page keys.
bool keys(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == 0x1B && i + 2 < n && (p[i + 1] == '[' || p[i + 1] == 'O')) {
            // Skips parameters up to the final byte, which lies in 0x40 to 0x7E. For ESC [ 5 ~ the
            // parameter text is "5" and the final byte "~", which gives pgup.
            size_t j = i + 2;
            while (j < n && !(p[j] >= 0x40 && p[j] <= 0x7E)) ++j;
            if (j >= n) return true;
            const std::string params(p + i + 2, p + j);
            std::string name;
            switch (p[j]) {
            case 'A': name = "up"; break;
            case 'B': name = "down"; break;
            case 'C': name = "right"; break;
            case 'D': name = "left"; break;
            case '~': name = params == "5" ? "pgup" : params == "6" ? "pgdn" : ""; break;
            default: break;
            }
            // A sequence without a name is still skipped whole; otherwise the digits inside a
            // function key's sequence would be sent as keypad codes.
            if (!name.empty() && !key(name)) return false;
            // Leaves i on the final byte, and the loop's own increment steps past it.
            i = j;
            continue;
        }
        if (!key(std::string(1, p[i]))) return false;
    }
    return true;
}

std::string sample_line(const pc::GloveSample& g)
{
    char buf[200];
    // The fixed field widths keep the columns in place when the line is redrawn over itself. The
    // answered count also makes the text change with each request served.
    std::snprintf(buf, sizeof buf,
                  "x %+4d  y %+4d  z %+4d  rot %2d  fingers %d%d%d%d (0x%02X)  keys 0x%02X  %s  answered %lu",
                  g.x, g.y, g.z, g.rot, (g.fingers >> 6) & 3, (g.fingers >> 4) & 3, (g.fingers >> 2) & 3,
                  g.fingers & 3, g.fingers & 0xFF, g.keys & 0xFF,
                  box_mode < 0 ? "command mode" : "data mode 0 ",
                  answered.load());
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    pc::answer_help(argc, argv, "glovebox",
                    "Usage: glovebox [--pad] [serial-device]\n"
                    "A simulated glove interface box moved with the keys of this terminal (or, with --pad,\n"
                    "with the first gamepad). Without a device it opens a pseudo-terminal and prints its name,\n"
                    "for DESKVR_COM1 of a program; with one (/dev/ttyUSB0) it answers there at 19200 bit/s, 8N1.\n"
                    "  --pad           the glove from the first gamepad; the keypad keys still send codes\n"
                    "  --help, --version\n");
    const char* device = nullptr;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pad")) use_pad = true;
        else if (argv[i][0] != '-' && !device) device = argv[i];
        else usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s [--pad] [serial-device]\n%s", argv[0], help);
        return 2;
    }
    std::unique_ptr<pc::GloveInput> pad;
    if (use_pad) {
        // Sets the pad's clock to the host's time before the gamepad is opened on it.
        pad_clock.advance_to(now_ns());
        pad = pc::GloveInput::open(pad_glove, pad_clock, {"glovebox", "--pad"});
        if (!pad) {
            std::fprintf(stderr, "glovebox: --pad: this build cannot read gamepads\n");
            return 1;
        }
    }
    std::unique_ptr<pc::FdLine> line;
    std::string where;
    std::string error;
    if (device) {
        auto tty = pc::TtyLine::open(device, device, &error);
        if (!tty) {
            std::fprintf(stderr, "glovebox: %s: cannot open: %s\n", device, error.c_str());
            return 1;
        }
        // A real serial device needs the box's speed and framing set before traffic starts; the
        // pseudo-terminal branch has no such step.
        tty->settings_changed(pc::box_line());
        where = device;
        line = std::move(tty);
    } else {
        auto pty = pc::PtyLine::open("glovebox", &error);
        if (!pty) {
            std::fprintf(stderr, "glovebox: cannot make a pseudo-terminal: %s\n", error.c_str());
            return 1;
        }
        where = pty->name();
        line = std::move(pty);
    }
    // Declared after line, so it is destroyed first and its pointer stays valid for its whole
    // life.
    Box box(line.get());
    line->start(&box);

    // On a terminal the sample is redrawn in place; sent to a pipe or file, each changed sample
    // becomes a line of its own.
    const bool show_inline = isatty(STDOUT_FILENO);
    std::printf("glovebox: the box is on %s; start a program with DESKVR_COM1=%s\n", where.c_str(), where.c_str());
    if (show_inline) std::printf("%s", help);
    // Flushed so that a script reading the output through a pipe learns the device name at once.
    std::fflush(stdout);
    raw_terminal();

    std::string shown;
    for (;;) {
        // The line and the keys in one wait; the sample line is redrawn at
        // least every 50 ms, for a waving glove.
        // A pad has no descriptor: it is looked at every few milliseconds.
        struct pollfd p[2] = {{line->fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (pad) {
            // The lock covers only this block. current_sample below takes the same mutex and would
            // deadlock if it were still held.
            std::lock_guard lock(glove_mutex);
            pad_clock.advance_to(now_ns());
            pad->pump();
        }
        if (poll(p, 2, pad && pad->poll_interval_ms() > 0 ? pad->poll_interval_ms() : 50) > 0) {
            if (p[0].revents) line->read_input();
            if (p[1].revents) {
                char buf[64];
                const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
                // Zero bytes from a terminal only mean that no key was waiting, but from a pipe or
                // file they mean the end, so only the latter stops the box.
                if (n <= 0 && !isatty(STDIN_FILENO)) break;  // input ended
                if (n > 0 && !keys(buf, static_cast<size_t>(n))) break;
            }
        }
        const std::string s = sample_line(current_sample());
        if (s != shown) {
            shown = s;
            if (show_inline) std::printf("\r%s   ", s.c_str());
            else std::printf("%s\n", s.c_str());
            std::fflush(stdout);
        }
    }
    if (show_inline) std::printf("\n");
    // Stops the line while the box it delivers to still exists.
    line->stop();
    return 0;
}
