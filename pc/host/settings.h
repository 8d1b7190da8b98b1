// The PC's host settings, read once from the environment (DESKVR_*).
#pragma once

#include <string>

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
    std::string captures;  // folder of F12 pictures and F11 recordings; empty: the platform's pictures folder
    // What F11 records: an animated GIF of the VGA's own colours, or a 4:3
    // video for sharing.
    enum class Record { gif, mp4, webm };
    Record record = Record::gif;
    // What F12 saves: the picture as the window shows it, or the PC's page.
    enum class Screenshot { shown, page };
    Screenshot screenshot = Screenshot::shown;

    // Reads the variables; each value that cannot be used is reported on the
    // error stream in one line naming the variable, and the default stays.
    static Settings from_environment();
    // The same from a lookup function (for tests).
    static Settings parse(const char* (*lookup)(const char* name));
};

// The clock's pace: virtual for a headless scripted run with nothing outside
// the PC attached (a pad or a mouse moving the glove is a person's hand),
// else real; DESKVR_CLOCK decides when set.
Timeline::Pace choose_pace(const Settings& settings, bool headless, bool script);

}  // namespace pc
