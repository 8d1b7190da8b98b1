/*
 * Waits on the listed descriptors through ppoll, which takes a relative timeout, so the absolute
 * deadline is converted on each call; ready() then reads the results by place.
 */
#include "pc/linux/wait_set.h"

#include <time.h>
#include <unistd.h>

namespace pc {

uint64_t monotonic_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(t.tv_nsec);
}

int WaitSet::add(int fd)
{
    if (fd < 0) return -1;
    fds_.push_back({fd, POLLIN, 0});
    return static_cast<int>(fds_.size() - 1);
}

bool WaitSet::wait(uint64_t until)
{
    if (until == never) {
        if (fds_.empty()) {
            pause();
            return false;
        }
        return poll_for(nullptr);
    }
    struct timespec timeout{0, 0};
    const uint64_t now = monotonic_ns();
    // A past deadline keeps the zero timeout, as the unsigned difference would wrap; 1'500'000'000
    // ns left gives 1 s and 500'000'000 ns.
    if (until > now) {
        timeout.tv_sec = static_cast<time_t>((until - now) / 1'000'000'000ull);
        timeout.tv_nsec = static_cast<long>((until - now) % 1'000'000'000ull);
    }
    return poll_for(&timeout);
}

bool WaitSet::look()
{
    const struct timespec timeout{0, 0};
    return poll_for(&timeout);
}

bool WaitSet::poll_for(const struct timespec* timeout)
{
    // After a failed ppoll, ready() must not report an earlier wait's results.
    for (auto& p : fds_) p.revents = 0;
    // A timeout returns 0 and counts as true.
    return ppoll(fds_.empty() ? nullptr : fds_.data(), fds_.size(), timeout, nullptr) >= 0;
}

}  // namespace pc
