// Objects and object lists: the renderable geometry of the world.
//
// An OBJECT holds one vertex array and one polygon array (allocated for the
// counts given at creation), a bounding sphere, a sort-mode word and a flag
// byte. Object lists are intrusive: the link lives in the object.
#pragma once

#include <cstdint>

#include "demo/world/matrix.h"

struct TVERTEX;  // the renderer's projected vertex of the current frame
struct DPOLY;    // a polygon the renderer drew in the last frame
struct OBJECT;

struct VERTEX {
    int32_t ox, oy, oz;  // object coordinates
    int32_t x, y, z;     // world coordinates
    int32_t vz;          // renderer scratch: view depth
    TVERTEX* tv;         // renderer scratch: this frame's projected record
    uint8_t z_done;      // renderer scratch: vz valid this frame
    uint8_t z_outcode;   // renderer scratch: depth clip code
};

struct POLYGON {
    uint16_t color;       // colour and surface word; bit 15 highlighted
    int16_t npoints;
    int16_t maxpoints;    // the count its points array was allocated for
    VERTEX** points;      // the vertices in order, into the object's verts
    int32_t onx, ony, onz;  // unit normal in object coordinates, 3.29
    int32_t nx, ny, nz;     // unit normal in world coordinates, 3.29
    OBJECT* object;
    // The renderer's last displayed colour of a lit polygon and what it was
    // worked out from: the light's offset from the first vertex, the world
    // normal and the colour word (0: none yet).
    struct {
        int32_t dx, dy, dz, nx, ny, nz;
        int32_t color;
        uint16_t word;
    } lit;
};

// oflags bits
constexpr uint8_t OBJ_HIDDEN = 0x01;
constexpr uint8_t OBJ_HIGHLIGHTED = 0x02;
// polygon colour bit set by highlighting
constexpr uint16_t POLY_HIGHLIGHT = 0x8000;

// sorting word bits
constexpr uint16_t SORT_OBJECT = 0x0100;     // sort the object as a whole by its depth point
constexpr uint16_t SORT_CENTRE = 0x0200;     // the depth point is the sphere centre
constexpr uint16_t SORT_MEAN = 0x0002;       // polygon depth: mean of its vertex depths
constexpr uint16_t SORT_BACKMOST = 0x0001;   // polygon depth: behind everything

struct OBJECT {
    char* name;
    VERTEX* verts;
    int16_t nverts;
    POLYGON* polys;
    int16_t npolys;
    int32_t osphx, osphy, osphz;  // bounding-sphere centre, object coordinates
    int32_t sphx, sphy, sphz;     // bounding-sphere centre, world coordinates
    int32_t sphr;
    void* owner;                  // the carrying SEGMENT, never dereferenced here
    uint8_t oflags;
    OBJECT* next;
    uint16_t sorting;
    int32_t odepx, odepy, odepz;  // depth point, object coordinates
    int32_t depx, depy, depz;     // depth point, world coordinates
    int16_t maxverts, maxpolys;   // the counts the arrays were allocated for
};

struct OBJLIST {
    OBJECT* head;
};

// Sort-mode word of every new object.
extern uint16_t default_depth_sort;

// Largest vertex, polygon or point count (the counts are 16-bit).
constexpr int MAX_OBJ_COUNT = 32767;

// Creation and construction. new_obj fails (null) on a count outside
// 1..32767 or when memory runs out; add_poly on a point count outside 1..32767.
// add_vertex, add_poly and add_point do nothing once the arrays given at
// creation are full (or for a vertex index outside the vertex array).
OBJECT* new_obj(int nv, int np, const char* name);
void add_vertex(OBJECT* obj, int32_t x, int32_t y, int32_t z);
POLYGON* add_poly(OBJECT* obj, unsigned color, int npoints);
void add_point(OBJECT* obj, POLYGON* p, int vertex_index);
void compute_obj(OBJECT* obj);
void delete_obj(OBJECT* obj);
OBJECT* copy_obj(const OBJECT* src, int nv, int np, const char* name);

// Accessors.
void set_obj_flags(OBJECT* obj, uint8_t flags);
uint8_t get_obj_flags(const OBJECT* obj);
unsigned get_object_sorting(const OBJECT* obj);
void set_object_sorting(OBJECT* obj, unsigned word);
void* get_object_owner(const OBJECT* obj);
void set_object_owner(OBJECT* obj, void* owner);
int32_t object_bounds(const OBJECT* obj, int32_t* x, int32_t* y, int32_t* z);
void get_obj_info(const OBJECT* obj, int* nv, int* np, char* name_out, int maxlen);
void get_vertex_world_info(const OBJECT* obj, int index, int32_t* x, int32_t* y, int32_t* z);
void get_vertex_info(const OBJECT* obj, int index, int32_t* x, int32_t* y, int32_t* z);
void get_poly_info(const OBJECT* obj, int index, unsigned* color, int* npoints, int* verts_out, int maxverts);
void set_poly_color(OBJECT* obj, int index, unsigned color);
void copy_world_to_object(OBJECT* obj);

// Places the object: world := m applied to the object coordinates.
void apply_matrix(OBJECT* obj, const MATRIX m);

// Object lists.
OBJLIST* new_objlist();
void add_to_objlist(OBJLIST* list, OBJECT* obj);
void remove_from_objlist(OBJLIST* list, OBJECT* obj);
void del_objlist(OBJLIST* list);
OBJECT* first_in_objlist(const OBJLIST* list);
OBJECT* next_in_objlist(const OBJLIST* list, const OBJECT* obj);
OBJECT* prev_in_objlist(const OBJLIST* list, const OBJECT* obj);
int is_first_in_objlist(const OBJLIST* list, const OBJECT* obj);
int is_last_in_objlist(const OBJLIST* list, const OBJECT* obj);

// ---- Picking and highlighting ---------------------------------------------

// Marks the object selected: bit 15 of every polygon colour, OBJ_HIGHLIGHTED.
void highlight_obj(OBJECT* obj);
// Clears both marks again.
void unhighlight_obj(OBJECT* obj);
// The object drawn frontmost at screen pixel (x, y) in the last rendered
// frame, or null. poly_out (when given) receives the hit polygon's index in
// its object, vert_out the index within that polygon of the point nearest on
// screen. Valid only until the next render or change of the world.
OBJECT* where_screen_pt(int* poly_out, int* vert_out, int x, int y);
// Whether the quarter-pixel point (x, y) lies in the drawn, convex outline.
int point_in_poly(const DPOLY* p, int32_t x, int32_t y);
// Over the visible objects whose bounding sphere holds (x, y, z): the vertex
// nearest to it, into *obj_out and *vert_out (null and 0 when none); returns
// its distance rounded down (0 when none).
int32_t where_pt(const OBJLIST* list, int32_t x, int32_t y, int32_t z, OBJECT** obj_out, int* vert_out);
