#include "pc/host/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/host/serial_open.h"
#include "pc/host/notes.h"

namespace pc {

namespace {

void complain(const char* name, const char* value, const char* what)
{
    note("%s='%s': %s", name, value, what);
}

bool is_device_path(const char* v) { return v[0] == '/'; }

}  // namespace

Settings Settings::parse(const char* (*lookup)(const char* name))
{
    Settings s;
    if (const char* v = lookup("DESKVR_VIDEO"); v && *v) {
        if (!std::strcmp(v, "window")) s.video = Video::window;
        else if (!std::strcmp(v, "headless")) s.video = Video::headless;
        else complain("DESKVR_VIDEO", v, "not 'window' or 'headless'; choosing by itself");
    }
    if (const char* v = lookup("DESKVR_SCALE"); v && *v) {
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(v, &end, 10);
        if (errno || *end || n < 1 || n > 16) complain("DESKVR_SCALE", v, "not a whole number from 1 to 16; choosing by itself");
        else s.scale = static_cast<int>(n);
    }
    if (const char* v = lookup("DESKVR_FILTER"); v && *v) {
        if (!std::strcmp(v, "sharp")) s.filter = Filter::sharp;
        else if (!std::strcmp(v, "nearest")) s.filter = Filter::nearest;
        else if (!std::strcmp(v, "smooth")) s.filter = Filter::smooth;
        else complain("DESKVR_FILTER", v, "not sharp, nearest or smooth; using sharp");
    }
    const char* com_names[2] = {"DESKVR_COM1", "DESKVR_COM2"};
    for (int i = 0; i < 2; ++i) {
        const char* v = lookup(com_names[i]);
        if (!v || !*v) continue;
        if (!std::strcmp(v, "serbox") || !std::strcmp(v, "none") || !std::strcmp(v, "pty") || is_device_path(v)) {
            s.com[i] = v;
        } else {
            complain(com_names[i], v, "not serbox, none, pty or a device path; nothing attached");
            s.com[i] = "none";
        }
    }
    if (const char* v = lookup("DESKVR_LPT1"); v && *v) {
        if (!std::strcmp(v, "glove") || !std::strcmp(v, "none") || is_device_path(v)) {
            s.lpt1 = v;
        } else {
            complain("DESKVR_LPT1", v, "not glove, none or a device path; nothing attached");
            s.lpt1 = "none";
        }
    }
    if (const char* v = lookup("DESKVR_GLOVE"); v && *v) {
        if (!std::strcmp(v, "wave") || !std::strcmp(v, "still") || !std::strcmp(v, "none") ||
            !std::strcmp(v, "gamepad") || !std::strcmp(v, "mouse") || (!std::strncmp(v, "file:", 5) && v[5]))
            s.glove = v;
        else
            complain("DESKVR_GLOVE", v, "not wave, still, none, gamepad, mouse or file:PATH; using wave");
    }
    if (const char* v = lookup("DESKVR_SCRIPT"); v && *v) s.script = v;
    if (const char* v = lookup("DESKVR_TIMEOUT"); v && *v) {
        char* end = nullptr;
        errno = 0;
        double t = std::strtod(v, &end);
        if (errno || *end || !(t > 0) || t > 1e6) complain("DESKVR_TIMEOUT", v, "not a number of seconds; no timeout");
        else s.timeout_s = t;
    }
    if (const char* v = lookup("DESKVR_CLOCK"); v && *v) {
        if (!std::strcmp(v, "real")) s.clock = Clock::real;
        else if (!std::strcmp(v, "virtual")) s.clock = Clock::virtual_time;
        else complain("DESKVR_CLOCK", v, "not 'real' or 'virtual'; choosing by itself");
    }
    if (const char* v = lookup("DESKVR_STEREO"); v && *v) {
        if (!std::strcmp(v, "alternate")) s.stereo = Stereo::alternate;
        else if (!std::strcmp(v, "anaglyph")) s.stereo = Stereo::anaglyph;
        else if (!std::strcmp(v, "sbs")) s.stereo = Stereo::sbs;
        else complain("DESKVR_STEREO", v, "not alternate, anaglyph or sbs; using anaglyph");
    }
    if (const char* v = lookup("DESKVR_CAPTURES"); v && *v) s.captures = v;
    if (const char* v = lookup("DESKVR_RECORD"); v && *v) {
        if (!std::strcmp(v, "gif")) s.record = Record::gif;
        else if (!std::strcmp(v, "mp4")) s.record = Record::mp4;
        else if (!std::strcmp(v, "webm")) s.record = Record::webm;
        else complain("DESKVR_RECORD", v, "not gif, mp4 or webm; using gif");
    }
    if (const char* v = lookup("DESKVR_SCREENSHOT"); v && *v) {
        if (!std::strcmp(v, "shown")) s.screenshot = Screenshot::shown;
        else if (!std::strcmp(v, "page")) s.screenshot = Screenshot::page;
        else complain("DESKVR_SCREENSHOT", v, "not shown or page; using shown");
    }
    return s;
}

Settings Settings::from_environment()
{
    return parse([](const char* name) -> const char* { return std::getenv(name); });
}

Timeline::Pace choose_pace(const Settings& s, bool headless, bool script)
{
    if (s.clock == Settings::Clock::real) return Timeline::Pace::real;
    if (s.clock == Settings::Clock::virtual_time) return Timeline::Pace::virtual_time;
    const bool outside = serial_setting_is_outside(s.com[0]) || serial_setting_is_outside(s.com[1]) ||
                         (s.lpt1 != "glove" && s.lpt1 != "none") || s.glove == "gamepad" || s.glove == "mouse";
    return headless && script && !outside ? Timeline::Pace::virtual_time : Timeline::Pace::real;
}

}  // namespace pc
