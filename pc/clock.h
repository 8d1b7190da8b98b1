// The machine's clock as the PC's own code and its tests read it:
// nanoseconds of emulated time since the machine was switched on.
#pragma once

#include <cstdint>

namespace pc {

uint64_t now_ns();

}  // namespace pc
