// The renderer's view of the world: the VIEW record of one camera with its
// derived screen factors, the STEREO record of the physical stereo set-up,
// and the render pipeline that turns an object list and a view into sorted,
// lit polygons on the draw page.
#pragma once

#include <cstdint>

#include "demo/world/3dsupp.h"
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

// ---- The render pipeline ----------------------------------------------------

// A projected vertex of the current frame, in the render arena.
struct TVERTEX {
    int32_t px, py;     // view x and y times their projection factors
    int32_t pz;         // view depth, quarter world units
    int32_t sx, sy;     // screen column and row x 4
    uint8_t outcode;    // bit 0 left of, 1 right of, 2 above, 3 below the window
    uint8_t projected;  // sx, sy and outcode are valid
};

// TVERTEX outcode bits
constexpr uint8_t OUT_LEFT = 0x01;
constexpr uint8_t OUT_RIGHT = 0x02;
constexpr uint8_t OUT_TOP = 0x04;
constexpr uint8_t OUT_BOTTOM = 0x08;

// A polygon to be drawn this frame, in the render arena; its `count` TVERTEX
// pointers (the clipped outline in drawing order) follow the record directly.
struct DPOLY {
    POLYGON* polygon;  // the source polygon
    int16_t count;
    int color;         // the displayed colour (user_poly_color)
    int32_t depth;
    int32_t screen;    // where the frame keeps its screen points, or -1
};

inline TVERTEX** dpoly_points(DPOLY* d) { return reinterpret_cast<TVERTEX**>(d + 1); }
inline TVERTEX* const* dpoly_points(const DPOLY* d) { return reinterpret_cast<TVERTEX* const*>(d + 1); }

// An entry of the sort lists: a DPOLY or an OBJECT, and its depth.
struct SORT_ENTRY {
    void* ptr;
    int32_t depth;
};

// The render arena: 65 blocks of 1000 bytes where pointers take 4 bytes,
// widened with the pointers so that it holds as many display polygons and
// projected vertices (1500 polygons and their vertices fit).
constexpr int ARENA_BLOCKS = 65;
constexpr int ARENA_BLOCK_SIZE = static_cast<int>(1000 * sizeof(void*) / 4);
constexpr int MAX_SORT_ENTRIES = 1500;  // entries of vispolys and of visobjs
constexpr int MAX_CLIP_VERTS = 20;      // projected vertices of one polygon before window clipping
constexpr int MAX_SUBMIT_POINTS = 30;   // screen points handed to user_render_poly

// The last frame, readable until the next render: the drawn polygons far to
// near (vispolys, npols entries), the object sort list, the list being
// filled, and the wireframe flag of the view.
extern int npols;
extern SORT_ENTRY* vispolys;
extern SORT_ENTRY* visobjs;
extern SORT_ENTRY* polist;
extern int wireframe;

// Renderer set-up, once at start-up: reserves the render arena and the two
// sort lists (on failure prints a message and ends the program), then fills
// the square-root, sine and clip-slope tables.
void setup_render();
// Releases what setup_render reserved.
void reset_render();

// Draws all objects of the list into the current draw page: culls, transforms,
// clips, lights, sorts far to near and hands each polygon to the display.
// Nothing is drawn before setup_render.
void render(OBJLIST* objlist, const VIEW* view);
// One gathered polygon to integer screen points, through user_render_poly.
void submit_poly(const DPOLY* p, int32_t depth);
// About 128 x cos of the angle between the polygon's normal and the
// direction from its first vertex to the light of the frame being drawn.
int poly_cosine(const POLYGON* p);
