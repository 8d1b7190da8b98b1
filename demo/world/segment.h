// The segment hierarchy: trees of segments, each with a position and angles
// in its parent's frame, an optional carried object, a name, joint limits and
// the record of the PLG file its object came from.
#pragma once

#include <cstdint>

#include "demo/world/3dsupp.h"
#include "demo/world/matrix.h"

// Limit values, in this order; bit k of the mask enables value k.
enum : int {
    LIM_MINX, LIM_MAXX, LIM_MINY, LIM_MAXY, LIM_MINZ, LIM_MAXZ,
    LIM_MINRX, LIM_MAXRX, LIM_MINRY, LIM_MAXRY, LIM_MINRZ, LIM_MAXRZ,
    LIM_COUNT
};

struct LIMITS {
    uint16_t mask;
    int32_t value[LIM_COUNT];  // minx..maxz in world units, minrx..maxrz in 16.16 degrees
};

constexpr uint16_t SEG_NEEDS_UPDATE = 0x0001;

struct SEGMENT {
    SEGMENT* parent;
    SEGMENT* child;     // first child (the newest)
    SEGMENT* sibling;   // next child of the same parent
    int32_t x, y, z;    // position in the parent's frame
    int32_t rx, ry, rz; // angles, 16.16 degrees
    MATRIX world_matrix;  // local to world, valid after an update
    OBJECT* rep;        // carried object, not owned
    char* name;
    uint16_t flags;
    LIMITS* limits;
    char* load_file;
    float load_scale_x, load_scale_y, load_scale_z;
    int32_t load_shift_x, load_shift_y, load_shift_z;
};

// Duplicates a carried object for a copied segment; releases one at delete.
using SEG_COPY_FN = OBJECT* (*)(OBJECT* source, SEGMENT* new_segment);
using SEG_DELETE_FN = void (*)(OBJECT* object);

SEGMENT* new_seg(SEGMENT* parent);
void seg_setrep(SEGMENT* s, OBJECT* obj);
OBJECT* seg_getrep(const SEGMENT* s);
void seg_setname(SEGMENT* s, const char* name);
const char* seg_getname(const SEGMENT* s);
void seg_getposition(const SEGMENT* s, int32_t* x, int32_t* y, int32_t* z, int32_t* rx, int32_t* ry, int32_t* rz);
SEGMENT* parent_segment(const SEGMENT* s);
SEGMENT* child_segment(const SEGMENT* s);
SEGMENT* sibling_segment(const SEGMENT* s);
SEGMENT* find_root_segment(SEGMENT* s);
MATRIX& get_seg_matrix(SEGMENT* s);
SEGMENT* find_segment_by_name(SEGMENT* s, const char* name);
void seg_set_load_info(SEGMENT* s, const char* file, float sx, float sy, float sz, int32_t shx, int32_t shy,
                       int32_t shz);
const char* seg_get_load_info(const SEGMENT* s, float* sx, float* sy, float* sz, int32_t* shx, int32_t* shy,
                              int32_t* shz);
// 0 without limits (values untouched), else the mask with all twelve values.
unsigned get_seg_limits(const SEGMENT* s, int32_t values[LIM_COUNT]);
// Adds or overwrites the limits named by bits; the new mask (0: no memory).
unsigned set_seg_limits(SEGMENT* s, const int32_t values[LIM_COUNT], unsigned bits);

// Moving and turning: store, clamp with the limits, flag for update.
void abs_move_segment(SEGMENT* s, int32_t x, int32_t y, int32_t z);
void rel_move_segment(SEGMENT* s, int32_t dx, int32_t dy, int32_t dz);
void abs_rot_segment(SEGMENT* s, int32_t rx, int32_t ry, int32_t rz);
void rel_rot_segment(SEGMENT* s, int32_t drx, int32_t dry, int32_t drz);

// Recomputes the world matrices of the subtree and places its objects.
void full_update_segment(SEGMENT* s);
// Updates only the flagged subtrees below s (s included).
void update_segment(SEGMENT* s);

void detach_segment(SEGMENT* s);
// Makes s new_parent's first child, keeping its world position; angles 0.
// Nothing happens when new_parent is s or lies inside s's subtree.
void attach_segment(SEGMENT* s, SEGMENT* new_parent);
SEGMENT* copy_segment(const SEGMENT* s, int32_t dx, int32_t dy, int32_t dz, SEG_COPY_FN copy);
void delete_segment(SEGMENT* s, SEG_DELETE_FN del);
