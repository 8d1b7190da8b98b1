// Makes the line a COM port's setting names: serbox, none, pty or a host
// serial device path.
#pragma once

#include <memory>
#include <string>

#include "pc/host/glove_sim.h"
#include "pc/serial_line.h"
#include "pc/timeline.h"

namespace pc {

class Machine;
struct Settings;

// `index` 0 for COM1, 1 for COM2; `glove` is the glove a simulated box
// reads, on the machine's `clock`. Null for `none` and for a line that
// cannot be had, which is reported on the error stream in one line naming
// the variable.
std::unique_ptr<SerialLine> open_serial_line(int index, const std::string& setting, GloveSim glove,
                                             Timeline& clock);
// Whether a setting puts something outside the PC on the line (a
// pseudo-terminal or a device), whose pace is the host's.
bool serial_setting_is_outside(const std::string& setting);
// Hangs on the machine's ports what the COM1, COM2 and LPT1 settings name,
// the simulated devices reading `glove`.
void connect_ports(Machine& machine, const Settings& settings, const GloveSim& glove);
// What the platform puts on a line for an outside setting (a pseudo-terminal,
// a device): null after a one-line note naming `variable` when it cannot.
// Each platform defines it.
std::unique_ptr<SerialLine> open_outside_line(const std::string& setting, const std::string& port,
                                              const char* variable);

}  // namespace pc
