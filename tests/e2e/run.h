// Runs the project's programs as a user would, headless, with an input
// script, and compares their snapshots with reviewed expected pictures.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pc/picture.h"

namespace e2e {

struct RunOptions {
    std::string cwd;                 // working directory (default: a fresh temporary one)
    std::string script;              // DESKVR_SCRIPT text; empty for none
    std::vector<std::pair<std::string, std::string>> env;  // set or override variables
    double timeout_s = 60;           // DESKVR_TIMEOUT
    std::string stdin_text;          // fed to standard input (not a terminal)
    // Limits of the child (0: none). The address-space limit cannot be set
    // under AddressSanitizer, whose shadow memory alone exceeds it; such a
    // build checks the child's peak resident memory against it instead.
    unsigned long long address_space_limit = 0;
    unsigned long long file_size_limit = 0;
};

struct RunResult {
    int status = -1;                 // exit status, or 128 + signal
    std::string out, err;
    unsigned long long max_rss = 0;  // the child's peak resident memory in bytes
};

// A built program by its path under the build folder ("demo/demo", "hand/hand",
// "tests/e2e/pcprobe").
std::string program(const std::string& relative);
// The source folder (for worlds/ and expected pictures).
std::string source_dir();
// A new empty folder for one test.
std::string fresh_dir(const std::string& name);
// Whether a tool (Xvfb, xdotool) is on the PATH.
bool installed(const std::string& tool);
// A new folder holding a copy of the sample worlds (worlds/), but for the
// files named in `leave_out`.
std::string copy_of_worlds(const std::string& name, const std::set<std::string>& leave_out = {});
// A snapshot read back; a file that cannot be read fails the test (and
// gives an empty picture).
pc::Picture picture(const std::string& path);
// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
// Checks (with the test framework) that demo's closing text, 14 lines with
// four empty ones, ends its error stream.
void expect_closing_text(const std::string& err);
// In a forked child: runs args[0] with exactly these arguments and this
// environment ("NAME=value" each); exits 127 when it cannot.
[[noreturn]] void exec_child(const std::vector<std::string>& args, const std::vector<std::string>& env);
// In a forked child: a session of its own with the pseudo-terminal `slave`
// as its controlling terminal and standard input, output and error, in
// folder `cwd`, running args as exec_child does; exits 126 when the
// terminal or the folder cannot be had.
[[noreturn]] void exec_on_terminal(const std::string& slave, const std::string& cwd,
                                   const std::vector<std::string>& args, const std::vector<std::string>& env);

// Runs with DESKVR_VIDEO=headless, DESKVR_COM1=serbox (demo reads a glove
// box every pass: a silent line would cost it seconds each), DESKVR_LPT1=none and
// DESKVR_TIMEOUT unless `env` says otherwise.
RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});
// The environment run() gives a program in folder `cwd` ("NAME=value"
// each), with the script written there.
std::vector<std::string> run_environment(const RunOptions& options, const std::string& cwd);

// Compares a snapshot (PNG) pixel by pixel, palette included, with
// tests/e2e/expected/<name>.png. A missing expected picture is written there
// for review and the comparison fails; on a mismatch the actual picture is
// written beside it as <name>-actual.png. `message` says what happened.
bool matches_expected(const std::string& snapshot_png, const std::string& name, std::string* message);

// This process's environment, name to value: the start of a child's.
std::map<std::string, std::string> environment();

// A virtual X server (Xvfb) on a display number of its own choosing, for
// the window tests; display() is empty when it did not start. It ends with
// the object.
class VirtualX {
public:
    explicit VirtualX(const std::string& screen = "1280x1024x24");
    ~VirtualX();
    VirtualX(const VirtualX&) = delete;
    VirtualX& operator=(const VirtualX&) = delete;
    const std::string& display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
};

// Asks `done` every 50 ms until it says yes or `seconds` have passed: a
// window's answers come as fast as a busy machine allows, and no sooner.
bool eventually(const std::function<bool()>& done, int seconds = 60);
// Waits up to `seconds` for the child `pid` to end, with its status; a
// child still running then is killed, and the answer is false.
bool ended(pid_t pid, int* status, int seconds = 60);

// A pseudo-terminal with a child in a session of its own on the slave side,
// its controlling terminal, as a terminal emulator starts a shell.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    bool ok() const { return !slave_.empty(); }

    // Runs args[0] on the terminal, as exec_on_terminal does.
    void spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd);
    struct termios attributes() const;
    bool raw() const { return !(attributes().c_lflag & ICANON); }
    // Types bytes on the terminal's keyboard.
    void type(const std::string& bytes);
    // Reads what the child writes until `done` holds; false when it does
    // not within 30 s (a hung child fails the test instead of holding it).
    bool until(const std::function<bool()>& done);
    bool until_seen(const std::string& text, size_t from = 0)
    {
        return until([&] { return seen.find(text, from) != std::string::npos; });
    }
    // Waits for the child to end; its wait status.
    int finish();
    pid_t pid() const { return pid_; }

    std::string seen;  // everything the child wrote

private:
    int master_ = -1;
    std::string slave_;
    pid_t pid_ = -1;
};

// Reads a file whole (empty when it cannot be read).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

}  // namespace e2e
