/*
 * Turns the COM and LPT1 settings into lines and attaches them to the machine's ports.
 * connect_ports does this for all three ports, and open_serial_line picks the built-in box, no
 * line or the platform's own opener for one of them.
 */
#include "pc/host/serial_open.h"

#include "pc/host/lpt_open.h"
#include "pc/host/serial_serbox.h"
#include "pc/host/settings.h"
#include "pc/machine.h"

namespace pc {

bool serial_setting_is_outside(const std::string& setting)
{
    // Empty counts as none, matching the early return in open_serial_line.
    return !setting.empty() && setting != "none" && setting != "serbox";
}

std::unique_ptr<SerialLine> open_serial_line(int index, const std::string& setting, GloveSim glove,
                                             Timeline& clock)
{
    const char* variable = index ? "DESKVR_COM2" : "DESKVR_COM1";
    const std::string port = index ? "COM2" : "COM1";
    if (setting.empty() || setting == "none") return nullptr;
    if (setting == "serbox") {
        return std::make_unique<SerboxLine>(std::move(glove), clock);
    }
    return open_outside_line(setting, port, variable);
}

void connect_ports(Machine& machine, const Settings& settings, const GloveSim& glove)
{
    machine.lpt1().attach(open_lpt_backend(settings.lpt1, glove, machine.clock()));
    // Each call gets its own copy of `glove`.
    for (int i = 0; i < 2; ++i) machine.com(i).connect(open_serial_line(i, settings.com[i], glove, machine.clock()));
}

}  // namespace pc
