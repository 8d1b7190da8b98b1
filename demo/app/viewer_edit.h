// Object editing: selecting by clicking, the editing menu that moves, turns,
// paints, copies, deletes, saves and re-parents the selected objects and
// their figures, and the paint tools; objects put into and taken out of the
// world.
#pragma once

#include <cstdint>

#include "demo/devices/pointer.h"
#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"
#include "demo/world/segment.h"

namespace viewer {

extern const char* const edit_menu[];
extern const char* const paint_surface_menu[];
// paint from paint_surface and paint_color.
void set_paint();
// One mouse report of the main loop: a left click selects or unselects the
// object under the pointer. Returns 0.
int do_mouse(int x, int y, int buttons);
// The editing menu for the selected objects; returns 0.
int advanced();
// The paint tools; returns 0, or 3 without a mouse.
int new_features();
// Selects every object of the segment and the segments below it.
void select_tree(SEGMENT* seg);
// Adds the segments, vertices and polygons of the tree to the counters.
void count_tree(SEGMENT* seg, int* nsegs, int* nverts, int* npolys);
// The pointer's position carried into the world orientation of the view.
void pointer_to_world(POINTER* p, VIEW* v, int32_t* x, int32_t* y, int32_t* z);
// Puts a loaded object into the world with a segment of its own and raises
// move_unit; false when no segment could be made (the object stays, ownerless).
bool adopt_loaded_object(OBJECT* obj);
// Takes an object out of the world and deletes it (for delete_segment).
void discard_object(OBJECT* obj);
// Deletes the tree of s when it carries no object and no segment of the
// glove hand: nothing could ever show or reach it.
void drop_empty_tree(SEGMENT* s);
// A copy of the object in the world, carried by seg, unselected (for
// copy_segment); null when it cannot be made.
OBJECT* clone_object(OBJECT* obj, SEGMENT* seg);

}  // namespace viewer
