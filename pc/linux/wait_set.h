// The Linux host's one wait: every descriptor that can bring input (the
// terminal, the window system, serial lines, the ending signals), with a
// deadline on the host's monotonic clock.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// The host's monotonic clock, in nanoseconds.
uint64_t monotonic_ns();

class WaitSet {
public:
    static constexpr uint64_t never = ~0ull;

    void clear() { fds_.clear(); }
    // Adds a descriptor to wait on; returns its place (-1 for fd -1, which
    // is never ready).
    int add(int fd);
    bool empty() const { return fds_.empty(); }
    size_t size() const { return fds_.size(); }
    // Waits until a descriptor is readable or host time `until` (never: no
    // limit). With nothing to wait on and no deadline only a signal can end
    // it. False when the wait failed (a signal came).
    bool wait(uint64_t until);
    // Looks without waiting.
    bool look();
    bool ready(int place) const { return place >= 0 && fds_[static_cast<size_t>(place)].revents != 0; }

private:
    bool poll_for(const struct timespec* timeout);
    std::vector<struct pollfd> fds_;
};

}  // namespace pc
