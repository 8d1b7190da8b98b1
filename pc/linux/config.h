// The Linux host's settings: the settings file (~/.config/deskvr/deskvr.conf,
// read with libinih) under the environment, and the switches every program
// takes for it: --config FILE, --fullscreen, --print-config.
#pragma once

#include <string>

#include "pc/host/settings.h"

namespace pc {

struct HostSwitches {
    std::string config;       // --config FILE; empty: the XDG place
    bool fullscreen = false;  // --fullscreen
    bool print_config = false;
};
// The switches taken from this program's command line.
HostSwitches& host_switches();
// The switches and the window's keys, for --help.
std::string host_switches_help();
std::string window_keys_help();
// Takes the host's switches out of argv; false with a one-line reason in
// `error` for a switch without its file.
bool take_host_switches(int& argc, char** argv, HostSwitches* out, std::string* error);

// The settings file in use: --config's, else $XDG_CONFIG_HOME/deskvr/deskvr.conf
// (XDG_CONFIG_HOME defaulting to ~/.config); empty when there is no home.
std::string settings_file_path(const HostSwitches& switches);

// Reads a settings file over `settings`. A missing file is no error unless
// `must_exist`; every line that cannot be used is reported in one line
// naming the file and the line, and the rest is read.
void read_settings_file(const std::string& path, bool must_exist, Settings* settings);

// The defaults, then the settings file, then the environment, then the
// command line's --fullscreen.
Settings load_settings(const HostSwitches& switches);

// Writes the window's place into the settings file's [window] section,
// keeping every other line as it was (the folder made when missing). False
// with one line on the error stream when it cannot be written.
bool remember_window(const std::string& path, const Settings::Window& window);

// The text of a settings file with its [window] section replaced by `window`.
std::string with_window_section(const std::string& text, const Settings::Window& window);

}  // namespace pc
