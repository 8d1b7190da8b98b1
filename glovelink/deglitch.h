// Two filters for glove samples, applied deglitch first, dehyst second:
// deglitch replaces single-sample jumps of x and y and flicker of the wrist
// roll, dehyst holds x, y and z still within a dead band. Each keeps its
// history for one glove stream; a sample with keys 0 resets it.
#pragma once

#include <cstdint>

#include "glovelink/pg_io.h"

// The history of both filters for one glove stream, at its start values.
struct GLOVE_FILTER {
    // dehyst: the held output position and the last roll passed through.
    int16_t ox = -1000, oy = -1000, oz = -1000;
    int16_t or_ = -1000;
    // deglitch: the two previous raw positions, the previous deviations, the
    // hold flags, the last output position, and the roll state.
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int16_t lcx = 0, lcy = 0;
    int16_t lax = 0, lay = 0;
    int16_t lsx = 0, lsy = 0;
    int16_t saverot = 0, lastrot = 0, chrot = 0;
};

// Filters x, y and rot of *g in place.
void deglitch(GLOVE_DATA* g);
// Filters x, y and z of *g in place; rot is written back unchanged.
void dehyst(GLOVE_DATA* g);

// The same filters over the history of another glove stream.
void deglitch_in(GLOVE_FILTER* f, GLOVE_DATA* g);
void dehyst_in(GLOVE_FILTER* f, GLOVE_DATA* g);
