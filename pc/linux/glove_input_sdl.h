// The mouse glove's side of the window's input, and the rule that keeps the
// game port off the glove's pads: for input_sdl.cpp.
#pragma once

#include <SDL.h>

namespace pc {

class SdlDisplay;

// Hands a window event to the mouse glove: true when the glove took it (the
// hotkey, and the mouse's events while the mouse moves the glove).
bool window_glove_event(const SDL_Event& event, SdlDisplay& display);
// Whether the pads SDL knows as game controllers drive the glove, so that
// the game port takes only the other joysticks.
bool pads_drive_glove();

}  // namespace pc
