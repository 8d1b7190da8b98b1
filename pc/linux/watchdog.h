// DESKVR_TIMEOUT: ends the program with status 124, its host state restored,
// when it is still running after the given time, whatever it is doing.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pc {

class Watchdog {
public:
    explicit Watchdog(double seconds);
    // Stops the watch (the program ends in time).
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable stop_cv_;
    bool stop_ = false;
    bool shared_ = false;  // kept by the ending signals' thread
    std::thread thread_;
};

}  // namespace pc
