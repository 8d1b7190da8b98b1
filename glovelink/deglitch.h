// Two filters for glove samples, applied deglitch first, dehyst second:
// deglitch replaces single-sample jumps of x and y and flicker of the wrist
// roll, dehyst holds x, y and z still within a dead band. Each keeps its
// history for one glove stream; a sample with keys 0 resets it.
#pragma once

#include "glovelink/pg_io.h"

// Filters x, y and rot of *g in place.
void deglitch(GLOVE_DATA* g);
// Filters x, y and z of *g in place; rot is written back unchanged.
void dehyst(GLOVE_DATA* g);
