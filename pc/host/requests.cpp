#include "pc/host/requests.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "pc/host/notes.h"
#include "pc/keyboard.h"

namespace pc {

bool CloseRequests::close(uint64_t now, Keyboard& keyboard)
{
    if (pending_ && now - first_ < again_ns) return true;
    pending_ = true;
    first_ = now;
    keyboard.push(named_key_code("Esc", 0));
    return false;
}

std::string window_title(const std::string& program, bool paused)
{
    std::string t = program + " (deskvr)";
    if (paused) return t + " - paused: Pause goes on";
    if (program == "demo") t += " - ? for help";
    return t + " - F12 screenshot, Pause pauses";
}

std::string next_screenshot_name(const std::string& program)
{
    for (int i = 1; i < 10000; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "%s-%03d.png", program.c_str(), i);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
        return path;
    }
    note("screenshot: no free name left for %s-NNN.png", program.c_str());
    return {};
}

}  // namespace pc
