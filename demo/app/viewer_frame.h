// Frame drawing: the orbiting viewpoint, the banded backdrop, the logo strip,
// the world, the mirrored pool and the page flip; the logo picture.
#pragma once

#include <cstdint>

namespace viewer {

constexpr int BAND_WAVE = 30;
// Shade offsets of the backdrop's bands.
constexpr int16_t band_wave[BAND_WAVE] = {0,  1,  2,  3,  4,  5,  6,  7, 8, 9, 10, 11, 12, 13, 14,
                                          15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,  4,  3,  2,  1};

// Draws and shows one frame (rebuilding the view from the orbit first when
// review is set); clears review and redraw.
void refresh_display();
// The eye position, angles and light of *current_view from the orbit.
void polar_compute();
// Bands two rows high from row top to the last band starting at or above
// bottom, shaded by band_wave.
void background(int page, int top, int bottom, int color);
// Rows top..bottom of the page from the rows above top, upside down and
// squeezed by step.
void reflection(int page, int top, int bottom, int step);
// Reads a PCX image into page 3; 1 on success, 0 otherwise.
int load_logo(const char* name);

}  // namespace viewer
