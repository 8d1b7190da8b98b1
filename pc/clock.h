// The machine's clock: nanoseconds of host steady time since the machine
// was switched on.
#pragma once

#include <cstdint>

namespace pc {

uint64_t now_ns();
void sleep_ns(uint64_t ns);
void sleep_until_ns(uint64_t t);

}  // namespace pc
