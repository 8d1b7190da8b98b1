// The renderer's view of the world: the VIEW record of one camera with its
// derived screen factors, the STEREO record of the physical stereo set-up,
// and the render pipeline that turns an object list and a view into sorted,
// lit polygons on the draw page.
#pragma once

#include <bit>
#include <cstdint>

#include "demo/world/3dsupp.h"
#include "demo/world/mathinit.h"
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
};

inline TVERTEX** dpoly_points(DPOLY* d) { return reinterpret_cast<TVERTEX**>(d + 1); }
inline TVERTEX* const* dpoly_points(const DPOLY* d) { return reinterpret_cast<TVERTEX* const*>(d + 1); }

// An entry of the sort lists: a DPOLY or an OBJECT, and its depth.
struct SORT_ENTRY {
    void* ptr;
    int32_t depth;
    int32_t drawn;  // where the frame keeps a display polygon as it is drawn, or -1
};

// The render arena: 65 blocks of 2000 bytes. It counts each record at its
// size where pointers take 8 bytes, on any build, so that a frame holds the
// same display polygons and projected vertices whatever the pointer size
// (1500 polygons and their vertices fit).
constexpr int ARENA_BLOCKS = 65;
constexpr int ARENA_BLOCK_SIZE = 2000;
constexpr int ARENA_DPOLY_BYTES = 24;    // a display polygon record
constexpr int ARENA_POINT_BYTES = 8;     // one pointer of its outline
constexpr int ARENA_TVERTEX_BYTES = 24;  // a projected vertex
static_assert(sizeof(DPOLY) <= ARENA_DPOLY_BYTES && alignof(DPOLY) <= 8);
static_assert(sizeof(TVERTEX*) <= ARENA_POINT_BYTES);
static_assert(sizeof(TVERTEX) <= ARENA_TVERTEX_BYTES && alignof(TVERTEX) <= 8);
// The room a display polygon with `points` outline pointers takes.
constexpr int arena_polygon_bytes(int points) { return ARENA_DPOLY_BYTES + ARENA_POINT_BYTES * points; }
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
// The light of the frame being drawn (of the last one, between frames).
struct FRAME_LIGHT {
    int32_t x, y, z;
};
extern FRAME_LIGHT frame_light;

// About 128 x cos of the angle between the polygon's normal and the
// direction from its first vertex to the light of the frame being drawn.
// Inline: the colour of every polygon of a frame asks for it.
inline int poly_cosine(const POLYGON* p)
{
    if (p->npoints < 1) return 127;
    const VERTEX* v = p->points[0];
    const int32_t dx = wrap_sub(frame_light.x, v->x), dy = wrap_sub(frame_light.y, v->y), dz = wrap_sub(frame_light.z, v->z);
    uint32_t ax = dx < 0 ? 0u - static_cast<uint32_t>(dx) : static_cast<uint32_t>(dx);
    uint32_t ay = dy < 0 ? 0u - static_cast<uint32_t>(dy) : static_cast<uint32_t>(dy);
    uint32_t az = dz < 0 ? 0u - static_cast<uint32_t>(dz) : static_cast<uint32_t>(dz);
    if ((ax | ay | az) == 0) return 127;
    int64_t dot = (static_cast<int64_t>(p->nx) * dx + static_cast<int64_t>(p->ny) * dy +
                   static_cast<int64_t>(p->nz) * dz) >> 16;

    // Scale the direction so that its largest component just fits in 8 bits.
    const int top = 31 - std::countl_zero(ax | ay | az);
    if (top > 7) {
        ax >>= top - 7;
        ay >>= top - 7;
        az >>= top - 7;
        dot >>= top - 7;
    } else {
        ax <<= 7 - top;
        ay <<= 7 - top;
        az <<= 7 - top;
        dot *= int64_t{1} << (7 - top);
    }
    const uint32_t bx = ax & 0xFF, by = ay & 0xFF, bz = az & 0xFF;
    const uint32_t index = (bx * bx + by * by + bz * bz) >> 8;
    // The quotient by the root's reciprocal whenever the dot product fits in
    // 32 bits (the usual case): the same as the division, truncated.
    const uint64_t magnitude = dot < 0 ? 0 - static_cast<uint64_t>(dot) : static_cast<uint64_t>(dot);
    if (magnitude < (uint64_t{1} << 32) && sqrt_reciprocal[index]) {
        const auto q = static_cast<int64_t>(high_word(magnitude, sqrt_reciprocal[index]));
        return static_cast<int16_t>(dot < 0 ? -q : q);
    }
    return static_cast<int16_t>(dot / sqrtable[index]);
}

