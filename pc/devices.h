// Devices beyond the machine's core (serial ports, timer, parallel and game
// ports), connected to the bus when the machine is switched on.
#pragma once

namespace pc {

class Machine;

// Each device module adds its own line to install_devices().
void install_devices(Machine& machine);

}  // namespace pc
