#include "pc/linux/signals.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>
#include <time.h>

namespace pc {

namespace {

struct Restorer {
    std::atomic<void (*)()> restore{nullptr};
    std::atomic<void (*)()> resume{nullptr};
};
constexpr int max_restorers = 8;
Restorer restorers[max_restorers];

std::atomic<int> file_size_scopes{0};
std::once_flag installed;

// The ending signals are caught for the program's thread when this is set
// (a pipe's ends: the handler writes, the host's wait reads).
std::atomic<int> quit_pipe_read{-1};
std::atomic<int> quit_pipe_write{-1};
std::atomic<int> quit_signal{0};
std::atomic<int> quit_status{0};  // what the program ends with: 128 + the signal, or the watchdog's
std::atomic<bool> ending{false};
// Work that must not be cut short by the grace thread (a recording's file
// being finished), and how much longer than the grace it may take.
std::atomic<int> ending_work_scopes{0};
constexpr long ending_work_limit_ms = 30'000;

// A program that does not reach its orderly end this long after an ending
// signal (inside a library call, a long computation) is ended from the
// grace thread, restored, with the same status.
constexpr long end_grace_ns = 500'000'000;
sem_t grace_start;

// The time limit the grace thread keeps as well (CLOCK_MONOTONIC, 0 for
// none), and what it does when the limit comes; changed_limit wakes the
// thread to take a new one.
std::atomic<int64_t> limit_ns{0};
std::atomic<double> limit_seconds{0};
std::atomic<void (*)(double)> at_limit{nullptr};
std::atomic<bool> changed_limit{false};
std::atomic<bool> have_grace_thread{false};

int64_t monotonic_now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Until an end is asked: the time limit, when one is set, runs out here.
void wait_for_end()
{
    for (;;) {
        const int64_t limit = limit_ns.load();
        int r;
        if (limit > 0) {
            const timespec at{static_cast<time_t>(limit / 1'000'000'000), static_cast<long>(limit % 1'000'000'000)};
            r = sem_clockwait(&grace_start, CLOCK_MONOTONIC, &at);
        } else {
            r = sem_wait(&grace_start);
        }
        if (r == 0) {
            if (changed_limit.exchange(false) && quit_signal.load() == 0) continue;
            return;
        }
        if (errno == ETIMEDOUT && limit > 0 && limit_ns.load() == limit && monotonic_now_ns() >= limit) {
            limit_ns.store(0);
            if (void (*f)(double) = at_limit.load()) f(limit_seconds.load());
        }
    }
}

// What a signal does to the program. Every signal whose default action
// ends the process is here, so that none ends it with the terminal raw.
enum class Action { end, quit, stop, resume, file_size, ignore };
struct SignalAction {
    int sig;
    Action action;
};
constexpr SignalAction actions[] = {
    {SIGHUP, Action::quit},    {SIGINT, Action::quit},     {SIGQUIT, Action::end},   {SIGILL, Action::end},
    {SIGTRAP, Action::end},    {SIGABRT, Action::end},    {SIGBUS, Action::end},    {SIGFPE, Action::end},
    {SIGUSR1, Action::end},    {SIGSEGV, Action::end},    {SIGUSR2, Action::end},   {SIGALRM, Action::end},
    {SIGTERM, Action::quit},    {SIGSTKFLT, Action::end},  {SIGXCPU, Action::end},   {SIGVTALRM, Action::end},
    {SIGPROF, Action::end},    {SIGIO, Action::end},      {SIGPWR, Action::end},    {SIGSYS, Action::end},
    {SIGTSTP, Action::stop},   {SIGCONT, Action::resume}, {SIGXFSZ, Action::file_size},
    {SIGPIPE, Action::ignore},
};

void restore_all()
{
    for (Restorer& r : restorers)
        if (void (*f)() = r.restore.load()) f();
}

void resume_all()
{
    for (Restorer& r : restorers)
        if (void (*f)() = r.resume.load()) f();
}

void on_signal(int sig);

// The program's thread is told to end with `status` (its wait wakes), and
// the grace begins. Async-signal-safe.
void wake_to_end(int fd, int status)
{
    quit_status.store(status);
    const char byte = 1;
    (void)!write(fd, &byte, 1);
    sem_post(&grace_start);
}

void set_handler(int sig)
{
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

// Restores, then lets the signal do what it does by default: the process
// ends (or stops, for SIGTSTP) inside this call.
void restore_and_default(int sig)
{
    restore_all();
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void on_signal(int sig)
{
    const int saved_errno = errno;
    Action action = Action::end;
    for (const SignalAction& a : actions)
        if (a.sig == sig) action = a.action;
    switch (action) {
    case Action::quit: {
        const int fd = quit_pipe_write.load();
        int none = 0;
        // Uncaught, or a program that did not see the first one: end now.
        if (fd < 0 || !quit_signal.compare_exchange_strong(none, sig)) {
            restore_and_default(sig);
            break;
        }
        wake_to_end(fd, 128 + sig);
        break;
    }
    case Action::end:
        restore_and_default(sig);
        break;
    case Action::file_size:
        // A save in progress sees the failed write; anything else ends.
        if (file_size_scopes.load() == 0) restore_and_default(sig);
        break;
    case Action::stop:
        restore_and_default(sig);
        set_handler(sig);  // continued: the next Ctrl+Z stops again
        break;
    case Action::resume:
        resume_all();
        break;
    case Action::ignore:
        break;
    }
    errno = saved_errno;
}

void install_once()
{
    for (const SignalAction& a : actions) {
        struct sigaction old {};
        if (sigaction(a.sig, nullptr, &old) != 0) continue;
        // Inherited "ignore" (nohup, a shell without job control) and a
        // handler that is already there stay as they are.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        if (a.action == Action::ignore) {
            struct sigaction sa {};
            sa.sa_handler = SIG_IGN;
            sigemptyset(&sa.sa_mask);
            sigaction(a.sig, &sa, nullptr);
        } else {
            set_handler(a.sig);
        }
    }
    // Real-time signals end a process by default as well.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0) continue;
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL) set_handler(sig);
    }
}

}  // namespace

void install_signal_handlers() { std::call_once(installed, install_once); }

void add_restorer(void (*restore)(), void (*resume)())
{
    install_signal_handlers();
    for (Restorer& r : restorers) {
        void (*empty)() = nullptr;
        if (r.restore.load() == restore) return;
        if (r.restore.compare_exchange_strong(empty, restore)) {
            r.resume.store(resume);
            return;
        }
    }
}

void run_restorers() { restore_all(); }

int catch_end_signals()
{
    install_signal_handlers();
    static std::once_flag made;
    std::call_once(made, [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        if (sem_init(&grace_start, 0, 0) != 0) return;
        std::thread([] {
            wait_for_end();
            const timespec grace{0, end_grace_ns};
            while (clock_nanosleep(CLOCK_MONOTONIC, 0, &grace, nullptr) == EINTR) {}
            // A file being finished is waited for, within bounds.
            const timespec step{0, 50'000'000};
            for (long waited = 0; ending_work_scopes.load() > 0 && waited < ending_work_limit_ms; waited += 50)
                clock_nanosleep(CLOCK_MONOTONIC, 0, &step, nullptr);
            restore_all();
            _exit(quit_status.load());
        }).detach();
        quit_pipe_read.store(fds[0]);
        quit_pipe_write.store(fds[1]);
        have_grace_thread.store(true);
    });
    return quit_pipe_read.load();
}

int end_signal() { return quit_signal.load(); }

bool ask_to_end(int status)
{
    const int fd = quit_pipe_write.load();
    int none = 0;
    if (fd < 0 || !quit_signal.compare_exchange_strong(none, -1)) return false;
    wake_to_end(fd, status);
    return true;
}

void end_if_asked()
{
    if (quit_signal.load() == 0 || ending.exchange(true)) return;
    std::fflush(stdout);
    std::exit(quit_status.load());
}

bool set_time_limit(double seconds, void (*at)(double seconds))
{
    if (!have_grace_thread.load()) return false;
    at_limit.store(at);
    limit_seconds.store(seconds);
    limit_ns.store(seconds > 0 ? monotonic_now_ns() + static_cast<int64_t>(seconds * 1e9) : 0);
    changed_limit.store(true);
    sem_post(&grace_start);
    return true;
}

EndingWork::EndingWork() { ++ending_work_scopes; }

EndingWork::~EndingWork() { --ending_work_scopes; }

FileSizeErrors::FileSizeErrors()
{
    install_signal_handlers();
    ++file_size_scopes;
}

FileSizeErrors::~FileSizeErrors() { --file_size_scopes; }

}  // namespace pc
