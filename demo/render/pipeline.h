// The renderer's view of the world: the VIEW record of one camera with its
// derived screen factors, the STEREO record of the physical stereo set-up,
// and the renderer's set-up and release.
#pragma once

#include <cstdint>

#include "demo/world/matrix.h"

// VIEW flags
constexpr int16_t VIEW_WIREFRAME = 0x0001;         // polygons drawn as outlines
constexpr int16_t VIEW_HIDE_HIGHLIGHTED = 0x0002;  // highlighted objects not drawn
constexpr int16_t VIEW_HIDE_PLAIN = 0x0004;        // objects not highlighted not drawn
// VIEW orientation
constexpr int16_t FLIP_X = 0x0001;  // image mirrored left to right
constexpr int16_t FLIP_Y = 0x0002;  // image mirrored top to bottom

struct VIEW {
    int32_t eye_x, eye_y, eye_z;        // eye position, world units
    int32_t pan, tilt, roll;            // 16.16 degrees about y, x and z
    int32_t zoom;                       // 16.16: viewing distance / half the visible width
    int32_t light_x, light_y, light_z;  // point light, world units
    int32_t left, right, top, bottom;   // window: first and last column, top and bottom limit row
    int32_t hither, yon;                // near and far clipping distances
    int32_t aspect;                     // 16.16 vertical projection factor
    int16_t flags;
    int32_t x_offset, y_offset;         // projection centre shift, pixels (low 16 bits count)
    int16_t orientation;

    MATRIX view_matrix;  // rows: right, up, forward axes in world coordinates; row 3 the eye

    // Derived by initialize_screen_factors.
    int32_t half_width, half_height;
    int32_t centre_x, centre_y;
    int32_t x_scale, y_scale;  // projection factors, at most 16 significant bits
    int16_t x_shift, y_shift;
    int32_t left_c, left_m;    // side planes, 3.29
    int32_t right_c, right_m;
    int32_t top_c, top_m;
    int32_t bottom_c, bottom_m;
};

struct STEREO {
    int32_t screen_distance;  // eyes to image, physical units
    int32_t screen_width;     // width of the image, physical units
    int32_t screen_pixels;    // pixels across that width
    int32_t eye_spacing;      // between the eyes, physical units
    int32_t convergence;      // where the lines of sight cross, physical units
    int32_t world_scale;      // world units per physical unit, 16.16
};

// Clip-slope table index used for a side plane whose divisor is zero (a
// window narrower than two pixels, or an offset as large as the half size).
constexpr int SLOPE_INDEX_MAX = 799;

// Recomputes half_width .. bottom_m from the window, zoom, aspect, offsets and
// orientation; writes no other field.
void initialize_screen_factors(VIEW* v);
// Clears orientation and offsets, then the screen factors and the matrix.
void compute_view_factors(VIEW* v);
// Only rebuilds view_matrix from the eye position and angles.
void fast_view_factors(VIEW* v);
// Takes view_matrix from a world-to-view transform m (view = R * P + t); the
// eye position -(R^T * t) goes into its translation row.
void matrix_view_factors(VIEW* v, const MATRIX m);

// Renderer set-up, once at start-up: fills the square-root, sine and
// clip-slope tables. The render arena and sort lists join with the render
// pipeline itself.
void setup_render();
// Releases what setup_render reserved.
void reset_render();
