#include "pc/linux/watchdog.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "pc/host/notes.h"
#include "pc/linux/signals.h"

namespace pc {

namespace {

void time_is_up(double seconds)
{
    note("DESKVR_TIMEOUT: still running after %g s; ending with status 124", seconds);
    // The program's thread ends it through its exit handlers (a recording's
    // file made whole), as for an ending signal; a program that does not
    // get there is ended after the same grace.
    if (ask_to_end(124)) return;
    run_restorers();
    _exit(124);
}

}  // namespace

Watchdog::Watchdog(double seconds)
{
    // The ending signals' thread keeps the limit: no thread of its own.
    if (set_time_limit(seconds, time_is_up)) {
        shared_ = true;
        return;
    }
    thread_ = std::thread([this, seconds] {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(seconds));
        if (stop_cv_.wait_until(lock, deadline, [this] { return stop_; })) return;
        time_is_up(seconds);
    });
}

Watchdog::~Watchdog()
{
    if (shared_) {
        set_time_limit(0, nullptr);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stop_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

}  // namespace pc
