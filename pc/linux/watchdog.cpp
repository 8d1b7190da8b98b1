#include "pc/linux/watchdog.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "pc/host/notes.h"
#include "pc/linux/signals.h"

namespace pc {

Watchdog::Watchdog(double seconds)
{
    thread_ = std::thread([this, seconds] {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(seconds));
        if (stop_cv_.wait_until(lock, deadline, [this] { return stop_; })) return;
        run_restorers();
        note("DESKVR_TIMEOUT: still running after %g s; ending with status 124", seconds);
        _exit(124);
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stop_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

}  // namespace pc
