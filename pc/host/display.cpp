#include "pc/host/display.h"

#include <cstdlib>

namespace pc {

bool display_reachable()
{
#ifdef DESKVR_HAVE_SDL
    // An X or Wayland display, or an SDL video driver chosen by the user
    // (a console framebuffer, say).
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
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

std::unique_ptr<WindowInput> open_window_input(Display&) { return nullptr; }
#endif

}  // namespace pc
