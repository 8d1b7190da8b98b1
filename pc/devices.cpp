#include "pc/devices.h"

#include "pc/machine.h"

namespace pc {

void install_devices(Machine& machine)
{
    (void)machine;
}

}  // namespace pc
