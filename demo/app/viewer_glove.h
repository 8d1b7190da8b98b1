// The glove-driven hand: the line to the glove box, one sample per pass of
// the main loop from it (or from the parallel-port glove), and the hand
// figure posed from the sample when it moved.
#pragma once

#include "glovelink/pg_io.h"

namespace viewer {

// Reads the glove in use and, when it moved, poses the hand and sets redraw.
void glove_update();
// One sample from the glove box into *data, filtered; on failure *data
// keeps its contents.
void serbox_read(GLOVE_DATA* data);
// Poses the hand from a sample: place, wrist roll, finger bends; joints the
// figure lacks are skipped, and nothing happens without a hand.
void pose_hand(const GLOVE_DATA* g);
// Opens the line to the glove box on the first port at 19200 bit/s and has
// it closed at exit; the program ends with status 1 when it cannot.
void open_glove_box();
// Puts the box into data mode with a request outstanding, draws a frame and
// takes the first sample into glove_last.
void wait_for_glove_box();

}  // namespace viewer
