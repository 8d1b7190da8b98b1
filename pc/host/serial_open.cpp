#include "pc/host/serial_open.h"

#include <cstdio>

#include "pc/linux/serial_fd.h"
#include "pc/host/serial_serbox.h"

namespace pc {

bool serial_setting_is_outside(const std::string& setting)
{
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
    std::string error;
    if (setting == "pty") {
        auto line = PtyLine::open(port, &error);
        if (!line) {
            std::fprintf(stderr, "deskvr: %s='pty': cannot make a pseudo-terminal: %s; nothing attached\n", variable,
                         error.c_str());
            return nullptr;
        }
        std::fprintf(stderr, "deskvr: %s is %s\n", port.c_str(), line->name().c_str());
        std::fflush(stderr);
        return line;
    }
    auto line = TtyLine::open(setting, port, &error);
    if (!line) {
        std::fprintf(stderr, "deskvr: %s='%s': cannot open: %s; nothing attached\n", variable, setting.c_str(),
                     error.c_str());
        return nullptr;
    }
    return line;
}

}  // namespace pc
