// What the shared host asks of its platform, the browser's way: files of
// the program's folder, what stands for an outside serial line (a real
// glove box through Web Serial), and the parallel port, which the browser
// cannot reach.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pc/host/files.h"
#include "pc/host/lpt_open.h"
#include "pc/host/notes.h"
#include "pc/host/serial_open.h"
#include "pc/web/web_serial.h"

namespace pc {

std::FILE* open_regular_file(const std::string& path, std::string* error)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        return nullptr;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) *error = std::strerror(errno);
    return f;
}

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
