// What the shared host asks of its platform, the browser's way: what stands
// for an outside serial line (a real glove box through Web Serial), and the
// parallel port, which the browser cannot reach.
#include "pc/host/lpt_open.h"
#include "pc/host/notes.h"
#include "pc/host/serial_open.h"
#include "pc/web/web_serial.h"

namespace pc {

std::unique_ptr<SerialLine> open_outside_line(const std::string& setting, const std::string& port,
                                              const char* variable)
{
    if (setting == "webserial") return open_web_serial(port == "COM2" ? 1 : 0);
    note("%s='%s': the page has serbox, webserial or none on a serial port; nothing attached", variable,
         setting.c_str());
    return nullptr;
}

std::unique_ptr<LptBackend> open_outside_lpt(const std::string&, std::string* error)
{
    *error = "the page has no parallel port devices (glove or none)";
    return nullptr;
}

}  // namespace pc
