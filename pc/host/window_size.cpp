/*
 * Sizes a window as a whole multiple of the picture's base box, limited by the desktop when its
 * size is known.
 */
#include "pc/host/window_size.h"

#include <algorithm>

namespace pc {

WindowSize window_size(int picture_width, int aspect_w, int aspect_h, int desktop_w, int desktop_h, int requested)
{
    const int bw = std::max(1, picture_width);
    // Integer division rounds down: width 320 at 4:3 gives 240. The maxima prevent a division by
    // zero.
    const int bh = std::max(1, bw * std::max(1, aspect_h) / std::max(1, aspect_w));
    WindowSize s;
    const bool known = desktop_w > 0 && desktop_h > 0;
    if (requested <= 0) {
        // On a 1920x1080 desktop a 320x240 box gives min(1536/320, 864/240) = min(4, 3) = 3.
        s.factor = known ? std::max(1, std::min(desktop_w * 4 / 5 / bw, desktop_h * 4 / 5 / bh)) : 2;
    } else {
        const int fits = known ? std::max(1, std::min(desktop_w / bw, desktop_h / bh)) : requested;
        s.factor = std::min(requested, fits);
        if (s.factor < requested)
            s.note = "DESKVR_SCALE=" + std::to_string(requested) + ": a " + std::to_string(bw * requested) + "x" +
                     std::to_string(bh * requested) + " window does not fit the " + std::to_string(desktop_w) + "x" +
                     std::to_string(desktop_h) + " desktop; using " + std::to_string(s.factor);
    }
    s.width = bw * s.factor;
    s.height = bh * s.factor;
    return s;
}

}  // namespace pc
