// Keyboard commands: orbiting, stepping, zoom, clipping, the view window,
// loading and saving files, the help, status and option panels, and the
// doors to the editing and paint tools.
#pragma once

#include "demo/app/key_codes.h"

namespace viewer {

// The help panel's 19 lines, ended by a null pointer.
extern const char* const helptext[];
// Runs one keyboard command; returns 0.
int do_key(int key);

}  // namespace viewer
