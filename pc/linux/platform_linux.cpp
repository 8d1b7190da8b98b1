// The machine's platform in the programs: the Linux host.
#include "pc/linux/host.h"
#include "pc/platform.h"

namespace pc {

std::unique_ptr<Platform> make_platform(Machine& machine) { return std::make_unique<Host>(machine); }

}  // namespace pc
