// The timer interrupt and the shutter glasses: the pages the glasses show
// to each eye.
#pragma once

#include <atomic>
#include <cstdint>

// Display page of the left eye's picture, and of the right eye's (equal to
// left_page for a plain picture). Written by the application between frames
// and read by the timer interrupt, hence atomic.
extern std::atomic<int16_t> left_page;   // 0
extern std::atomic<int16_t> right_page;  // 1
