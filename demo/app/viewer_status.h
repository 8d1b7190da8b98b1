// Status displays: the view's status panel, the world count, the palette
// grid and the screen capture.
#pragma once

#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"

namespace viewer {

// The status panel of the view; does not wait. Returns 0.
int disp_status(VIEW* view);
// Centres a non-empty line within width characters by leading blanks (the
// buffer must hold width + 1 characters).
void center_line(char* line, int width);
// The object, vertex and polygon counts of the list; waits for a key.
int disp_info(OBJLIST* list);
// The 16 x 16 palette grid in the top-left corner of the drawing page.
void disp_palette();
// The screen capture: 0 after a capture, 1 for an empty name, 3 when the file
// cannot be created or written.
int save_pcx_file();

// Objects, vertices and polygons of a list: all of it, or its selected objects.
struct WORLD_COUNT {
    long objects, verts, polys;
};
WORLD_COUNT count_objects(OBJLIST* list, bool selected_only);

}  // namespace viewer
