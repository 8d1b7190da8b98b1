// The PC's host settings: one table of names, each DESKVR_NAME in the
// environment and `name` (lower case, no prefix) in the settings file and
// the browser page's URL. The environment beats the file, the file beats the
// default. --help, the manual pages and the README's table are made from
// the same table.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pc/timeline.h"

namespace pc {

struct Settings {
    enum class Video { automatic, window, headless };
    Video video = Video::automatic;
    int scale = 0;  // whole window factor; 0: the largest that fits 80 % of the desktop
    // How the picture grows to the window: whole pixels then a smooth fit,
    // whole pixels only (nearest), or smooth.
    enum class Filter { sharp, nearest, smooth };
    Filter filter = Filter::sharp;
    std::string com[2] = {"serbox", "none"};  // serbox, none, pty or a device path
    std::string lpt1 = "glove";               // glove, none or a ppdev device path
    std::string glove = "wave";               // wave, still, gamepad, mouse or file:PATH
    std::string script;                       // input script path, empty for none
    double timeout_s = 0;                     // 0: no watchdog
    enum class Clock { automatic, real, virtual_time };
    Clock clock = Clock::automatic;           // DESKVR_CLOCK
    // How the window and PNG snapshots show a stereo program: the monitor's
    // pictures as they come (for shutter glasses), red-cyan, or side by side.
    enum class Stereo { alternate, anaglyph, sbs };
    Stereo stereo = Stereo::anaglyph;
    std::vector<std::string> worlds;  // folders searched after the current one
    std::string captures;             // folder of captures; empty: the platform's pictures folder
    // What F11 records: an animated GIF of the VGA's own colours, or a 4:3
    // video for sharing.
    enum class Record { gif, mp4, webm };
    Record record = Record::gif;
    // What F12 saves: the picture as the window shows it, or the PC's page.
    enum class Screenshot { shown, page };
    Screenshot screenshot = Screenshot::shown;

    // The window as it was left: size and position (`placed` when known)
    // and full screen. Kept in the settings file's [window] section.
    struct Window {
        int width = 0, height = 0;  // 0: chosen for the picture
        int x = 0, y = 0;
        bool placed = false;
        bool fullscreen = false;
        bool operator==(const Window&) const = default;
    };
    Window window;

    // Reads the variables; each value that cannot be used is reported on the
    // error stream in one line naming the variable, and the value the line
    // names is taken instead.
    static Settings from_environment();
    // The same from a lookup function (for tests), over the defaults or `base`.
    static Settings parse(const char* (*lookup)(const char* name));
    static Settings parse(const char* (*lookup)(const char* name), const Settings& base);

    // One entry of a settings file: `section` "" for the settings, "window"
    // for the window's place. False with the reason in `why` for an unknown
    // name or a value that cannot be used (the value the reason names is
    // then taken).
    bool set_from_file(const std::string& section, const std::string& name, const std::string& value,
                       std::string* why);
    // The settings as a settings file would hold them: every setting by its
    // file name, then the [window] section.
    std::string as_file_text() const;
};

// One setting of the table. Words in backticks are literal values (shown
// bold in the manual pages, as they are in the README).
struct SettingInfo {
    const char* name;         // "VIDEO": DESKVR_VIDEO, `video` in the file
    const char* values;       // what it takes
    const char* fallback;     // what it is when not set
    // Takes `value`; false with what is taken instead in `why`.
    bool (*set)(Settings& s, const char* value, std::string* why);
    std::string (*show)(const Settings& s);  // the value as the file would hold it
};
std::span<const SettingInfo> setting_table();

// The table as text for --help: one setting a line (or more, folded).
std::string settings_help();
// The table as the README's Markdown table and as the manual pages' roff
// list, between the marker lines of those files.
std::string settings_markdown();
std::string settings_roff();

// The clock's pace: virtual for a headless scripted run with nothing outside
// the PC attached (a pad or a mouse moving the glove is a person's hand),
// else real; DESKVR_CLOCK decides when set.
Timeline::Pace choose_pace(const Settings& settings, bool headless, bool script);

}  // namespace pc
