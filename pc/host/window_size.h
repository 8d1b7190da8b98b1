// The window's size for a picture: a whole factor of the picture's 4:3
// shape (320x200 shows as 320x240 per factor, 640x350 as 640x480), the
// largest that fits 80 % of the desktop unless DESKVR_SCALE asks for one,
// which is kept to what the desktop holds.
#pragma once

#include <string>

namespace pc {

struct WindowSize {
    int factor = 1;
    int width = 0, height = 0;
    std::string note;  // why the asked factor was not taken; empty when it was
};

// `requested` 0: choose; the desktop's size 0 when unknown.
WindowSize window_size(int picture_width, int aspect_w, int aspect_h, int desktop_w, int desktop_h, int requested);

}  // namespace pc
