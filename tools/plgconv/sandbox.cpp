/*
 * Runs a function in a forked child and brings its answer back through a pipe. The child limits
 * its own resources, does the work, sends one status byte with the result or reason, and exits.
 * The parent reads until the pipe closes or the deadline passes, then reaps the child and turns
 * its ending into success or a one-line error. Because the child has its own copy of memory,
 * whatever else the work changes is lost; only the piped bytes return.
 */
#include "tools/plgconv/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>

namespace plgconv {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_limited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for the feature sits inside its own #if because a preprocessor without __has_feature
// could not parse it in a combined condition.
constexpr bool address_space_limited = false;
#else
constexpr bool address_space_limited = true;
#endif
#else
constexpr bool address_space_limited = true;
#endif

// A pipe may take only part of the data per call, so this advances until all is gone and retries
// when a signal interrupts.
bool write_all(int fd, const char* data, size_t n)
{
    while (n) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Changes only the soft limit. A hard limit already below the value is left alone, since the soft
// one may not exceed it.
void set_limit(int resource, long long value)
{
    struct rlimit lim {};
    if (getrlimit(resource, &lim) != 0) return;
    const rlim_t v = static_cast<rlim_t>(value);
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < v) return;
    lim.rlim_cur = v;
    setrlimit(resource, &lim);
}

// The monotonic clock keeps the deadline unaffected when the system time is changed.
uint64_t now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

std::string seconds_text(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", s);
    return buf;
}

}  // namespace

bool run_in_sandbox(const std::function<bool(std::string* out, std::string* error)>& work, const SandboxLimits& limits,
                    std::string* out, std::string* error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("no child process for the import: ") + std::strerror(errno);
        return false;
    }
    // Without this the child would inherit a copy of unwritten output, which could then appear
    // twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        *error = std::string("no child process for the import: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        set_limit(RLIMIT_CPU, limits.cpu_seconds);
        set_limit(RLIMIT_STACK, limits.stack_bytes);
        if (address_space_limited) set_limit(RLIMIT_AS, limits.memory_bytes);
        set_limit(RLIMIT_CORE, 0);
        std::string result, why;
        bool ok = false;
        // An exception caught here becomes a reason for the parent, rather than unwinding into the
        // caller's code in a second process.
        try {
            ok = work(&result, &why);
        } catch (const std::bad_alloc&) {
            // The shift turns bytes into MB: 8 << 30 gives 8192.
            why = "the import ran out of memory (more than " + std::to_string(limits.memory_bytes >> 20) + " MB)";
        } catch (const std::exception& e) {
            why = std::string("the import library failed: ") + e.what();
        }
        // One byte says which it is, then the result or the reason.
        const std::string message = (ok ? "1" : "0") + (ok ? result : why);
        // _exit skips the exit handlers and static destructors inherited from the parent. Status 3
        // means that the message could not be delivered.
        _exit(write_all(fds[1], message.data(), message.size()) ? 0 : 3);
    }
    // The parent must drop its copy of the write end, or read would never report the end of the
    // data.
    close(fds[1]);
    std::string got;
    const uint64_t deadline = now_ms() + static_cast<uint64_t>(limits.seconds * 1000);
    bool timed_out = false;
    for (;;) {
        const uint64_t now = now_ms();
        if (now >= deadline) {
            timed_out = true;
            break;
        }
        struct pollfd p{fds[0], POLLIN, 0};
        // Waits for the time left but at most a second; a timeout returns 0 and the loop checks
        // the clock again. With 250 ms left it waits 250.
        const int r = poll(&p, 1, static_cast<int>(std::min<uint64_t>(deadline - now, 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char buf[65536];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the write end is closed, normally because the child has ended.
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // The kill has to precede the wait, which would otherwise block on a hung child.
    if (timed_out) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Tested before the signal, because the SIGKILL sent above would otherwise be reported as a
    // CPU limit.
    if (timed_out) {
        *error = "the import took longer than " + seconds_text(limits.seconds) + " s and was stopped";
        return false;
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU || sig == SIGKILL)
            *error = "the import used more than " + std::to_string(limits.cpu_seconds) + " s of CPU time and was stopped";
        else
            *error = std::string("the import library crashed (") + strsignal(sig) + ")";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got.empty()) {
        // The child always says something before it ends well: anything else
        // is the library (or a checker in it) ending the process.
        *error = "the import library crashed (it ended with status " + std::to_string(WEXITSTATUS(status)) + ")";
        return false;
    }
    // The status byte is stripped in both cases; a success with an empty result still arrives as
    // "1".
    if (got[0] != '1') {
        *error = got.substr(1);
        return false;
    }
    *out = got.substr(1);
    return true;
}

}  // namespace plgconv
