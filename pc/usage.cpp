/*
 * Looks for the two informational words, the first one found deciding the answer and ending the
 * program, and otherwise lets the platform take its own switches out of the command line.
 */
#include "pc/usage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/platform.h"

#ifndef DESKVR_VERSION
// Applies only when the build does not define the macro itself.
#define DESKVR_VERSION "0.1.0"
#endif

namespace pc {

const char* version() { return DESKVR_VERSION; }

void answer_help(int& argc, char** argv, const char* name, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("%s (deskvr) %s\n", name, version());
            std::exit(0);
        }
        if (!std::strcmp(argv[i], "--help")) {
            const std::string more = platform_help();
            std::printf("%s%s%s\nMore in README.md of the deskvr sources (installed in share/doc/deskvr) and in "
                        "'man %s'.\n",
                        usage, more.empty() ? "" : "\n", more.c_str(), name);
            std::exit(0);
        }
    }
    // The loop has exited for either word, so the platform never sees them.
    platform_switches(argc, argv);
}

}  // namespace pc
