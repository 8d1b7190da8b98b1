/*
 * Connects the serial ports to the machine it is given.
 */
#include "pc/devices.h"

#include "pc/machine.h"
#include "pc/uart.h"

namespace pc {

void install_devices(Machine& machine)
{
    install_serial_ports(machine);
}

}  // namespace pc
