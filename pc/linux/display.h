// The Linux window: opened through SDL2 when the build has it and a display
// answers.
#pragma once

#include <memory>
#include <string>

#include "pc/host/display.h"
#include "pc/host/settings.h"

namespace pc {

// Opens the window (`scale` 0: chosen for the desktop; `filter` a
// Settings::Filter; `place` the size, position and full screen it was left
// with, when known); nullptr with `error` set when no display can be reached
// (or the build has no SDL2).
std::unique_ptr<Display> open_window(int scale, int filter, const Settings::Window& place, std::string* error);
// The window's size and position as it is now (in a window: the size it
// has out of full screen), for the settings file.
Settings::Window window_place(const Display& display);
// The input of the window `display` opened by open_window.
std::unique_ptr<WindowInput> open_window_input(Display& display);
// Whether a display can be opened: one is named (DISPLAY, WAYLAND_DISPLAY,
// SDL_VIDEODRIVER) and opening it succeeds within a few seconds. Asked once
// per run; `why` says what is wrong when it cannot.
bool display_reachable(std::string* why = nullptr);
// Whether the reachable display's OpenGL is drawn by the processor, as the
// probe of display_reachable found (false when it was not tried: a renderer
// chosen with SDL_RENDER_DRIVER, no display).
bool display_gl_in_software();

}  // namespace pc
