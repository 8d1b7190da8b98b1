/*
 * Measures and waits in nanoseconds from program start on the steady clock, which changes to the
 * system's time of day do not move.
 */
#include "pc/clock.h"

#include <chrono>
#include <thread>

namespace pc {

namespace {
const std::chrono::steady_clock::time_point boot_time = std::chrono::steady_clock::now();
}

uint64_t now_ns()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - boot_time)
                                     .count());
}

void sleep_ns(uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

void sleep_until_ns(uint64_t t)
{
    // t is a point on the now_ns scale; one already past returns without waiting.
    std::this_thread::sleep_until(boot_time + std::chrono::nanoseconds(t));
}

}  // namespace pc
