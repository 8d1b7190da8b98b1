#include "demo/devices/sgint.h"

std::atomic<int16_t> left_page{0};
std::atomic<int16_t> right_page{1};
