/*
 * Runs built programs as child processes for the end-to-end tests and collects what they leave
 * behind: output, exit status, peak memory and pictures. A test takes a fresh folder, often filled
 * with the world files, and `run` starts the program there with an environment put together from
 * the caller's own, fixed test settings and the test's overrides. `Pty` does the same for programs
 * that need a real terminal, and `VirtualX` keeps an X server alive for as long as the object
 * exists. Both hold a child's pid and treat a positive value as a child still to be ended and
 * reaped. Snapshots are compared with stored pictures by `matches_expected`.
 */
#include "run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "pc/host/snapshot.h"
#include "pc/linux/png.h"

extern char** environ;

namespace e2e {

std::string program(const std::string& relative) { return std::string(DESKVR_BINARY_DIR) + "/" + relative; }
std::string source_dir() { return DESKVR_SOURCE_DIR; }

// The shell does the lookup, so `tool` goes into its command line as it is and has to be a plain
// command name.
bool installed(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string fresh_dir(const std::string& name)
{
    // Process id and counter together keep folders apart, both between test processes running side
    // by side and between calls in one process: the first `fresh_dir("run")` in process 4242 gives
    // `run-4242-0`, the next `run-4242-1`.
    static std::atomic<int> counter{0};
    const std::filesystem::path dir = std::filesystem::path(DESKVR_BINARY_DIR) / "e2e-runs" /
                                      (name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so a folder of this name may be left from an earlier run; its
    // files must not leak into this one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// `leave_out` holds bare file names, compared with the last part of each path, so a test can see
// how a program copes without a certain file.
std::string copy_of_worlds(const std::string& name, const std::set<std::string>& leave_out)
{
    const std::string dir = fresh_dir(name);
    for (const auto& entry : std::filesystem::directory_iterator(source_dir() + "/worlds")) {
        const std::string file = entry.path().filename().string();
        if (!leave_out.count(file)) std::filesystem::copy(entry.path(), std::filesystem::path(dir) / file);
    }
    return dir;
}

// An unreadable file fails the test but does not stop it: the caller still gets a `Picture` back.
pc::Picture picture(const std::string& path)
{
    pc::Picture p;
    std::string error;
    EXPECT_TRUE(pc::read_png(path, &p, &error)) << path << ": " << error;
    return p;
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void expect_closing_text(const std::string& err)
{
    const std::vector<std::string> lines = lines_of(err);
    // This has to be an ASSERT: with fewer than 14 lines the unsigned subtraction below would wrap
    // round, and `back()` needs text that is not empty.
    ASSERT_GE(lines.size(), 14u) << err;
    int empty = 0;
    std::string text;
    for (size_t i = lines.size() - 14; i < lines.size(); ++i) {
        empty += lines[i].empty();
        text += lines[i] + "\n";
    }
    EXPECT_EQ(empty, 4) << err;
    EXPECT_NE(text.find("deskvr"), std::string::npos) << err;
    EXPECT_NE(text.find("glove interface box"), std::string::npos) << err;
    EXPECT_EQ(lines.back(), "Thank you for visiting the world of deskvr!") << err;
    EXPECT_EQ(err.back(), '\n');
}

// Call this only in a forked child, as it never returns. `args[0]` must be a path, because execve
// does not search PATH. The pointers borrow the strings' own storage, which lives until the new
// program replaces this one.
void exec_child(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    // `_exit` rather than `exit`, so that the child does not run the test process's exit handlers
    // or flush its copied buffers a second time. 127 is the shell's code for a command that could
    // not be run.
    _exit(127);
}

void exec_on_terminal(const std::string& slave, const std::string& cwd, const std::vector<std::string>& args,
                      const std::vector<std::string>& env)
{
    // Only the leader of a session that has no terminal yet can take one as its controlling
    // terminal, so this must come before TIOCSCTTY.
    setsid();
    const int t = open(slave.c_str(), O_RDWR);
    if (t < 0 || ioctl(t, TIOCSCTTY, 0) != 0) _exit(126);
    for (int fd = 0; fd < 3; ++fd) dup2(t, fd);
    // If the terminal was opened as 0, 1 or 2 it is itself one of the standard streams and must
    // stay open.
    if (t > 2) close(t);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    exec_child(args, env);
}

Pty::Pty()
{
    // Close-on-exec keeps the master out of the started program, which should hold only the slave
    // side.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // `slave_` stays empty when any step fails; the name is asked for only after the slave has
    // been granted and unlocked.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_ = ptsname(master_);
}

Pty::~Pty()
{
    // The check matters: `kill` with -1 would signal every process the user may signal. `pid_` is
    // -1 after `finish` or a failed fork.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void Pty::spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd)
{
    pid_ = fork();
    // The parent leaves here, and so does a failed fork with its -1; everything below runs in the
    // child, which ends in `exec_on_terminal`.
    if (pid_ != 0) return;
    const struct rlimit no_core {0, 0};
    // The limit is inherited through exec, so a program that a test makes crash leaves no core
    // file.
    setrlimit(RLIMIT_CORE, &no_core);
    exec_on_terminal(slave_, cwd, args, env);
}

struct termios Pty::attributes() const
{
    // On Linux the master reports the settings of the slave, so this shows what the program has
    // set on its terminal. They stay zero if the call fails.
    struct termios t {};
    tcgetattr(master_, &t);
    return t;
}

void Pty::type(const std::string& bytes) { EXPECT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

// Waits up to 30 seconds for `done`, adding the program's output to `seen` meanwhile. Reading is
// part of waiting: a program whose terminal buffer is full would block and never reach the awaited
// state.
bool Pty::until(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        struct pollfd p{master_, POLLIN, 0};
        // The wait is cut into 20 ms slices so that a condition that does not depend on output,
        // such as the child's end in `finish`, is still noticed.
        if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) seen.append(buf, static_cast<size_t>(n));
        }
    }
    return true;
}

// Returns the raw wait status, to be taken apart with WIFEXITED and its kin: exit code 3 comes
// back as 768. It is -1 if the child has not ended by the deadline.
int Pty::finish()
{
    int status = -1;
    until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    // A reaped pid may be given to another process, so the destructor must not signal it.
    pid_ = -1;
    return status;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A missing or empty file both give an empty string.
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::map<std::string, std::string> environment()
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Splits at the first '=' only, so `A=b=c` gives the name `A` and the value `b=c`.
        if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    return env;
}

bool eventually(const std::function<bool()>& done, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Tested before the clock, so `done` gets at least one try even with zero seconds.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The child is reaped either way. False means that it outlived the time and was killed, and
// `status` then normally tells of SIGKILL.
bool ended(pid_t pid, int* status, int seconds)
{
    if (eventually([&] { return waitpid(pid, status, WNOHANG) == pid; }, seconds)) return true;
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

namespace {

// Whether display `n` looks taken: its lock file, or its socket in the
// abstract namespace, which servers whose lock files are gone (or live in
// another /tmp) still hold.
bool display_taken(int n)
{
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (access(lock.c_str(), F_OK) == 0) return true;
    // The kernel shows the zero byte that starts an abstract socket name as '@' in this list.
    const std::string name = "@/tmp/.X11-unix/X" + std::to_string(n);
    std::ifstream unix_sockets("/proc/net/unix");
    std::string line;
    while (std::getline(unix_sockets, line)) {
        const size_t at = line.find(name);
        // The name must end the line, or display 20 would look taken whenever display 200 is.
        if (at != std::string::npos && at + name.size() == line.size()) return true;
    }
    return false;
}

}  // namespace

// `display_` stays empty when no server came up on any of the numbers tried.
VirtualX::VirtualX(const std::string& screen)
{
    // A display number of this process's own (away from the low numbers
    // every other server tries first), the next one when it is taken or the
    // server does not come up on it.
    const int base = 200 + static_cast<int>(getpid() % 400) * 4;
    // Process 1234 gets base 200 + 34 * 4 = 336 and tries 336 to 375. Ranges of nearby processes
    // overlap, which is why a number is checked first and the server checked again after it
    // starts.
    for (int n = base; n < base + 40 && display_.empty(); ++n) {
        if (display_taken(n)) continue;
        // No close-on-exec here: the write end has to survive into Xvfb, which is told its number
        // through `-displayfd`.
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string display = ":" + std::to_string(n);
            // No reset when the last client leaves: a program that connects just
            // then (after its display probe has gone) would find its connection broken.
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the parent's copy closed, a server that dies early ends the pipe, and the read
        // below returns 0 at once instead of waiting out the 20 seconds.
        close(fds[1]);
        // The server writes its display number when it is ready.
        char buf[32] = {};
        struct pollfd p{fds[0], POLLIN, 0};
        // One byte less than the buffer leaves a terminating zero. "336\n" becomes ":336" once the
        // newline is trimmed.
        if (pid_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0) display_ = std::string(":") + buf;
        while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' ')) display_.pop_back();
        close(fds[0]);
        // A server that said it was ready but is gone a moment later (it lost
        // its socket to another one starting on the same number) is no use.
        if (!display_.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                display_.clear();
                continue;
            }
        }
        // A server that never reported is ended and reaped before the next number is tried, so
        // `pid_` always stands for one server at most.
        if (display_.empty() && pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
}

VirtualX::~VirtualX()
{
    if (pid_ > 0) {
        // SIGTERM, not SIGKILL, lets the server remove its lock file and socket, which
        // `display_taken` would otherwise find later.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// Built in layers, the later ones winning: the inherited environment without the settings that
// would change a run, then the fixed test settings, then `o.env`.
std::vector<std::string> run_environment(const RunOptions& o, const std::string& cwd)
{
    std::map<std::string, std::string> env = environment();
    for (const char* k : {"DESKVR_SCRIPT", "DESKVR_GLOVE", "DESKVR_COM2", "DESKVR_SCALE", "DESKVR_FILTER",
                          "DESKVR_STEREO", "DESKVR_CLOCK", "DESKVR_WORLDS", "DESKVR_CAPTURES", "DISPLAY",
                          "WAYLAND_DISPLAY"})
        env.erase(k);
    // The user's own settings file is not the test's.
    env["XDG_CONFIG_HOME"] = cwd + "/.config";
    // A file left out of the test's folder is not found elsewhere.
    env["DESKVR_WORLDS"] = "none";
    env["DESKVR_VIDEO"] = "headless";
    env["DESKVR_COM1"] = "serbox";
    env["DESKVR_LPT1"] = "none";
    char timeout[32];
    std::snprintf(timeout, sizeof timeout, "%g", o.timeout_s);
    env["DESKVR_TIMEOUT"] = timeout;
    if (!o.script.empty()) {
        const std::string path = cwd + "/script.txt";
        write_file(path, o.script);
        env["DESKVR_SCRIPT"] = path;
    }
    // Last, so a test can replace anything above, even the script path or the headless video.
    for (const auto& [k, v] : o.env) env[k] = v;
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    return env_strings;
}

RunResult run(const std::string& prog, const std::vector<std::string>& args, const RunOptions& o)
{
    const std::string cwd = o.cwd.empty() ? fresh_dir("run") : o.cwd;
    // `envp` and `argv` point into these strings, so neither vector may change between here and
    // the execve.
    std::vector<std::string> env_strings = run_environment(o, cwd);
    std::vector<char*> envp, argv;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings{prog};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    for (auto& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    RunResult result;
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The originals must go once they are duplicated: a child still holding `in_pipe[1]` would
        // never see the end of its own input.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (chdir(cwd.c_str()) != 0) _exit(126);
#if !defined(__SANITIZE_ADDRESS__)
        // Left out under AddressSanitizer, which reserves far more address space than any useful
        // limit would allow.
        if (o.address_space_limit) {
            const struct rlimit lim{o.address_space_limit, o.address_space_limit};
            setrlimit(RLIMIT_AS, &lim);
        }
#endif
        if (o.file_size_limit) {
            const struct rlimit lim{o.file_size_limit, o.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        execve(prog.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The child's ends are closed here too; otherwise the reads below would never meet the end of
    // the output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (!o.stdin_text.empty()) {
        ssize_t w = write(in_pipe[1], o.stdin_text.data(), o.stdin_text.size());
        (void)w;
    }
    // Closed even when there was no text, so a program reading its input gets end of file and does
    // not wait.
    close(in_pipe[1]);
    // Both streams are read together, since a program blocked on a full error pipe would never
    // finish its output, and the other way round.
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll skips a negative descriptor, so a finished stream stays in its slot. A hang-up
            // is read as well, because data may still be waiting before the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    // Linux counts `ru_maxrss` in KiB; the result is in bytes.
    result.max_rss = static_cast<unsigned long long>(usage.ru_maxrss) * 1024;
    // Death by a signal is reported as a shell does it: SIGSEGV, 11, gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Returns true only for a picture that matches; otherwise `message` says why.
bool matches_expected(const std::string& snapshot_png, const std::string& name, std::string* message)
{
    const std::string expected = source_dir() + "/tests/e2e/expected/" + name + ".png";
    const std::string actual_copy = source_dir() + "/tests/e2e/expected/" + name + "-actual.png";
    pc::Picture got, want;
    std::string error;
    if (!pc::read_png(snapshot_png, &got, &error)) {
        *message = "no snapshot " + snapshot_png + ": " + error;
        return false;
    }
    // A first run stores its own snapshot as the expected picture but still fails, so a person has
    // to look at it before it counts.
    if (!std::filesystem::exists(expected)) {
        std::filesystem::copy_file(snapshot_png, expected, std::filesystem::copy_options::overwrite_existing);
        *message = "no expected picture yet: wrote " + expected + "; look at it and commit it if it is right";
        return false;
    }
    if (!pc::read_png(expected, &want, &error)) {
        *message = "cannot read " + expected + ": " + error;
        return false;
    }
    std::ostringstream why;
    if (got.width != want.width || got.height != want.height) {
        why << "size " << got.width << "x" << got.height << ", expected " << want.width << "x" << want.height;
    } else {
        int differing = 0, first_x = -1, first_y = -1;
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x) {
                const int a = got.at(x, y), b = want.at(x, y);
                // Pixels are compared by colour, not index, so a reordered palette is no
                // difference. Each colour takes three entries: index 5 uses 15, 16 and 17.
                const bool same = a == b || (got.palette[a * 3] == want.palette[b * 3] &&
                                             got.palette[a * 3 + 1] == want.palette[b * 3 + 1] &&
                                             got.palette[a * 3 + 2] == want.palette[b * 3 + 2]);
                // Counts every difference but notes the place of the first only, going row by row
                // from the top.
                if (!same && differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
        if (differing) why << differing << " pixels differ, the first at (" << first_x << ", " << first_y << ")";
    }
    if (why.str().empty()) {
        // Removes the copy an earlier failure may have left; it is no error if there is none.
        std::filesystem::remove(actual_copy);
        return true;
    }
    std::filesystem::copy_file(snapshot_png, actual_copy, std::filesystem::copy_options::overwrite_existing);
    *message = name + ": " + why.str() + "; the actual picture is " + actual_copy;
    return false;
}

}  // namespace e2e
