// The outside lines of the Linux platform: a pseudo-terminal for another
// program, or a host serial device.
#include "pc/host/notes.h"
#include "pc/host/serial_open.h"
#include "pc/linux/serial_fd.h"

namespace pc {

std::unique_ptr<SerialLine> open_outside_line(const std::string& setting, const std::string& port,
                                              const char* variable)
{
    std::string error;
    if (setting == "pty") {
        auto line = PtyLine::open(port, &error);
        if (!line) {
            note("%s='pty': cannot make a pseudo-terminal: %s; nothing attached", variable, error.c_str());
            return nullptr;
        }
        note("%s is %s", port.c_str(), line->name().c_str());
        return line;
    }
    auto line = TtyLine::open(setting, port, &error);
    if (!line) {
        note("%s='%s': cannot open: %s; nothing attached", variable, setting.c_str(), error.c_str());
        return nullptr;
    }
    return line;
}

}  // namespace pc
