// The machine's platform in the programs: the Linux host.
#include <cstdio>
#include <cstdlib>

#include "pc/host/notes.h"
#include "pc/host/settings.h"
#include "pc/linux/config.h"
#include "pc/linux/host.h"
#include "pc/platform.h"

namespace pc {

std::unique_ptr<Platform> make_platform(Machine& machine) { return std::make_unique<Host>(machine); }

std::string platform_help()
{
    return "Settings of the PC the program runs on: DESKVR_NAME in the environment, or 'name = value'\n"
           "(lower case) in ~/.config/deskvr/deskvr.conf; the environment beats the file:\n" +
           settings_help() + host_switches_help() + window_keys_help();
}

// Returns only when the program is to go on: a switch that is not accepted ends it with status 2,
// and a printout of the settings ends it with status 0.
void platform_switches(int& argc, char** argv)
{
    std::string error;
    if (!take_host_switches(argc, argv, &host_switches(), &error)) {
        note("%s", error.c_str());
        std::exit(2);
    }
    if (host_switches().print_config) {
        // This has to follow take_host_switches, because both the file's path and the loaded
        // values depend on the switches.
        const std::string path = settings_file_path(host_switches());
        const Settings s = load_settings(host_switches());
        // The first line starts with # and names the file, or says there is none.
        std::printf("# The settings in use: the environment, then %s, then the defaults.\n%s",
                    path.empty() ? "no settings file" : path.c_str(), s.as_file_text().c_str());
        std::exit(0);
    }
}

}  // namespace pc
