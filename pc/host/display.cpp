#include "pc/host/display.h"

#include <cstdlib>

namespace pc {

bool display_reachable()
{
#ifdef DESKVR_HAVE_SDL
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
#else
    return false;
#endif
}

#ifndef DESKVR_HAVE_SDL
std::unique_ptr<Display> open_window(int, std::string* error)
{
    *error = "this build has no SDL2 window";
    return nullptr;
}
#endif

}  // namespace pc
