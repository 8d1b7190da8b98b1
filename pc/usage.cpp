/*
 * Holds the version and help texts and answers the two switches that ask for them. answer_help
 * joins a program's own usage text with the shared list of environment variables, prints the
 * result and ends the process.
 */
#include "pc/usage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef DESKVR_VERSION
// Applies only when the build has not defined the version; a definition from there must be usable
// as a C string.
#define DESKVR_VERSION "0.1.0"
#endif

namespace pc {

const char* version() { return DESKVR_VERSION; }

const char* environment_help()
{
    return "Environment (the PC the program runs on):\n"
           "  DESKVR_VIDEO    window | headless  (default: a window when a display can be opened)\n"
           "  DESKVR_SCALE    whole window factor, 1 to 16 (default: the largest that fits 80 % of the desktop)\n"
           "  DESKVR_FILTER   sharp | nearest | smooth  how the picture grows to the window (default sharp)\n"
           "  DESKVR_COM1, DESKVR_COM2  serbox | none | pty | a serial device path (default serbox, none)\n"
           "  DESKVR_LPT1     glove | none | a ppdev device path (default glove)\n"
           "  DESKVR_GLOVE    wave | still | file:PATH  the simulated glove (default wave)\n"
           "  DESKVR_SCRIPT   an input script to replay\n"
           "  DESKVR_TIMEOUT  seconds after which the program is ended with status 124\n"
           "  DESKVR_CLOCK    real | virtual\n"
           "  DESKVR_STEREO   alternate | anaglyph | sbs  how a stereo program is shown (default anaglyph)\n"
           "In the window: F12 saves a screenshot, Pause stops the PC and goes on, Alt+Enter toggles full\n"
           "screen; closing the window asks the program to quit, closing it again within 2 s ends it.\n";
}

void answer_help(int argc, char** argv, const char* name, const char* usage)
{
    // The words are taken in order and the first match decides, so "--version --help" prints just
    // the version. Matching is exact, and without a match the function returns and the caller goes
    // on.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("%s (deskvr) %s\n", name, version());
            std::exit(0);
        }
        if (!std::strcmp(argv[i], "--help")) {
            std::printf("%s\n%s\nMore in README.md of the deskvr sources (installed in share/doc/deskvr) and in "
                        "'man %s'.\n",
                        usage, environment_help(), name);
            std::exit(0);
        }
    }
}

}  // namespace pc
