// Objects and object lists.
#include "demo/world/3dsupp.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "demo/render/pipeline.h"

// Builds world geometry as objects with fixed-capacity vertex and polygon arrays, places them,
// links them into lists and finds what lies under a point. An object is made by new_obj, filled by
// add_vertex, add_poly and add_point, and finished by compute_obj, which derives normals and the
// bounding sphere. Coordinates exist twice: apply_matrix rewrites the world set from the object
// set at each placement. Polygons point straight into the vertex array, which keeps its address
// for the object's life. Screen picking reads the renderer's last polygon list, while where_pt
// reads the world coordinates. The default word here is SORT_OBJECT plus SORT_CENTRE.
uint16_t default_depth_sort = 0x0300;

// The renderer's last frame, read by picking. The renderer defines these;
// the weak ones let the world model link (and find nothing) without it.
[[gnu::weak]] int npols = 0;
[[gnu::weak]] SORT_ENTRY* vispolys = nullptr;

namespace {

// Returns a malloc'd copy that the object owns and delete_obj frees. A null name becomes an empty
// string, so a null result means that memory ran out.
char* copy_string(const char* s)
{
    if (!s) s = "";
    const size_t n = std::strlen(s) + 1;
    char* c = static_cast<char*>(std::malloc(n));
    if (c) std::memcpy(c, s, n);
    return c;
}

// Object and world normals start equal; apply_matrix later rewrites the world one from the object
// one.
void set_normal(POLYGON* p, int32_t x, int32_t y, int32_t z)
{
    p->onx = p->nx = x;
    p->ony = p->ny = y;
    p->onz = p->nz = z;
}

// Unit normal of a polygon from one vertex triple, chosen as the renderer
// expects: the walk stops at the first nearly parallel pair of edges, or at
// the last triple.
void polygon_normal(POLYGON* p)
{
    // Fewer than three points span no plane, so the normal falls back to the x axis.
    if (p->npoints < 3) {
        set_normal(p, UNITY, 0, 0);
        return;
    }
    // The cosine of 10 degrees, about 0.985.
    const double parallel = std::cos(0.17453292333333334);
    float ex, ey, ez, fx, fy, fz;
    int i = 0;
    for (;;) {
        const VERTEX* p0 = p->points[i];
        const VERTEX* p1 = p->points[i + 1];
        const VERTEX* p2 = p->points[i + 2];
        ++i;
        ex = static_cast<float>(wrap_sub(p2->x, p0->x));
        ey = static_cast<float>(wrap_sub(p2->y, p0->y));
        ez = static_cast<float>(wrap_sub(p2->z, p0->z));
        fx = static_cast<float>(wrap_sub(p1->x, p0->x));
        fy = static_cast<float>(wrap_sub(p1->y, p0->y));
        fz = static_cast<float>(wrap_sub(p1->z, p0->z));
        const float le = std::sqrt(ex * ex + ey * ey + ez * ez);
        const float lf = std::sqrt(fx * fx + fy * fy + fz * fz);
        const float len = le * lf;
        // q is the cosine of the angle between the edges p0-p2 and p0-p1. When the lengths are too
        // small to divide by, the tiny product itself stands in; being near 0 it reads as not
        // parallel, so the walk moves on if a triple is left. For a square q is about 0.707, below
        // 0.985, so the triple starting at point 1 is used.
        const float q = std::fabs(len) > 0.001f ? (ex * fx + ey * fy + ez * fz) / len : len;
        if (p->npoints > i + 2 && std::fabs(q) < parallel) continue;
        break;
    }
    // Cross product f x e; the division by -l below flips it to e x f. Points (0,0,0), (1,0,0),
    // (1,1,0) give e = (1,1,0), f = (1,0,0) and nz = 1, so the stored normal is (0, 0, -1) scaled
    // by 2^29, the 3.29 format.
    const float nx = fy * ez - fz * ey;
    const float ny = fz * ex - fx * ez;
    const float nz = fx * ey - fy * ex;
    const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(l >= 0.001f)) {  // also catches an overflowed (infinite or NaN) length
        set_normal(p, UNITY, 0, 0);
        return;
    }
    set_normal(p, float_to_long(static_cast<float>(nx / -l) * 536870912.0),
               float_to_long(static_cast<float>(ny / -l) * 536870912.0),
               float_to_long(static_cast<float>(nz / -l) * 536870912.0));
}

// Centres the sphere on the midpoint of the vertices' bounding box and takes the farthest vertex
// distance as the radius. It reads world coordinates but stores the centre as object coordinates
// too, so both sets must agree when it runs. An object without vertices keeps its old sphere.
void bounding_sphere(OBJECT* obj)
{
    if (obj->nverts <= 0) return;
    const VERTEX* v = obj->verts;
    float minx = static_cast<float>(v[0].x), maxx = minx;
    float miny = static_cast<float>(v[0].y), maxy = miny;
    float minz = static_cast<float>(v[0].z), maxz = minz;
    for (int i = 0; i < obj->nverts; ++i) {
        const float x = static_cast<float>(v[i].x), y = static_cast<float>(v[i].y), z = static_cast<float>(v[i].z);
        if (x < minx) minx = x;
        if (x > maxx) maxx = x;
        if (y < miny) miny = y;
        if (y > maxy) maxy = y;
        if (z < minz) minz = z;
        if (z > maxz) maxz = z;
    }
    const int32_t cx = float_to_long((maxx - minx) / 2 + minx);
    const int32_t cy = float_to_long((maxy - miny) / 2 + miny);
    const int32_t cz = float_to_long((maxz - minz) / 2 + minz);
    obj->sphx = obj->osphx = cx;
    obj->sphy = obj->osphy = cy;
    obj->sphz = obj->osphz = cz;
    // With SORT_CENTRE the depth point is tied to the sphere centre, so it must follow each
    // recomputation.
    if (obj->sorting & SORT_CENTRE) {
        obj->odepx = obj->depx = cx;
        obj->odepy = obj->depy = cy;
        obj->odepz = obj->depz = cz;
    }
    obj->sphr = 0;
    for (int i = 0; i < obj->nverts; ++i) {
        const int32_t dx = wrap_sub(v[i].x, cx), dy = wrap_sub(v[i].y, cy), dz = wrap_sub(v[i].z, cz);
        const int32_t d2 = wrap_add(wrap_add(wrap_mul(dx, dx), wrap_mul(dy, dy)), wrap_mul(dz, dz));
        const float d = std::sqrt(static_cast<float>(d2));  // NaN for a wrapped sum: never taken
        if (static_cast<float>(obj->sphr) < d) obj->sphr = float_to_long(d);
    }
}

}  // namespace

// The arrays keep this capacity for good, which is what lets polygons hold plain vertex pointers.
// calloc leaves the counts, flags, owner and link at zero, so the object starts empty and in no
// list.
OBJECT* new_obj(int nv, int np, const char* name)
{
    if (nv < 1 || nv > MAX_OBJ_COUNT || np < 1 || np > MAX_OBJ_COUNT) return nullptr;
    OBJECT* obj = static_cast<OBJECT*>(std::calloc(1, sizeof(OBJECT)));
    if (!obj) return nullptr;
    obj->name = copy_string(name);
    obj->verts = static_cast<VERTEX*>(std::calloc(static_cast<size_t>(nv), sizeof(VERTEX)));
    obj->polys = static_cast<POLYGON*>(std::calloc(static_cast<size_t>(np), sizeof(POLYGON)));
    // One failed allocation undoes all of them; free accepts the null ones.
    if (!obj->name || !obj->verts || !obj->polys) {
        std::free(obj->polys);
        std::free(obj->verts);
        std::free(obj->name);
        std::free(obj);
        return nullptr;
    }
    obj->maxverts = static_cast<int16_t>(nv);
    obj->maxpolys = static_cast<int16_t>(np);
    obj->sorting = default_depth_sort;
    return obj;
}

// Writes both coordinate sets, so a new vertex stands where an identity placement would put it.
void add_vertex(OBJECT* obj, int32_t x, int32_t y, int32_t z)
{
    if (obj->nverts >= obj->maxverts) return;
    VERTEX* v = &obj->verts[obj->nverts++];
    v->ox = v->x = x;
    v->oy = v->y = y;
    v->oz = v->z = z;
}

POLYGON* add_poly(OBJECT* obj, unsigned color, int npoints)
{
    if (npoints < 1 || npoints > MAX_OBJ_COUNT || obj->npolys >= obj->maxpolys) return nullptr;
    // The point array is allocated before npolys grows, so a failure leaves the object unchanged.
    VERTEX** points = static_cast<VERTEX**>(std::calloc(static_cast<size_t>(npoints), sizeof(VERTEX*)));
    if (!points) return nullptr;
    POLYGON* p = &obj->polys[obj->npolys++];
    p->points = points;
    p->maxpoints = static_cast<int16_t>(npoints);
    // The polygon starts without points; add_point fills it in outline order up to maxpoints.
    p->npoints = 0;
    p->object = obj;
    p->color = static_cast<uint16_t>(color);
    return p;
}

void add_point(OBJECT* obj, POLYGON* p, int vertex_index)
{
    // The index is checked against the capacity, not nverts, so a polygon may name a vertex that
    // is added later.
    if (p->npoints >= p->maxpoints || vertex_index < 0 || vertex_index >= obj->maxverts) return;
    p->points[p->npoints++] = &obj->verts[vertex_index];
}

// Call it once the vertices and polygons are in place and before apply_matrix moves the object:
// normals and sphere are taken from world coordinates and stored as the object-space values.
void compute_obj(OBJECT* obj)
{
    for (int i = 0; i < obj->npolys; ++i) polygon_normal(&obj->polys[i]);
    bounding_sphere(obj);
}

// Does not unlink the object, so take it out of its list first. Point arrays go before the polygon
// array that holds their pointers.
void delete_obj(OBJECT* obj)
{
    if (!obj) return;
    for (int i = obj->npolys - 1; i >= 0; --i) std::free(obj->polys[i].points);
    std::free(obj->polys);
    std::free(obj->verts);
    std::free(obj->name);
    std::free(obj);
}

// nv and np are the capacities of the copy and may be smaller or larger than the source's counts.
// The sort word, flags, owner and list link are not taken over; they keep the values new_obj gave
// them.
OBJECT* copy_obj(const OBJECT* src, int nv, int np, const char* name)
{
    OBJECT* obj = new_obj(nv, np, name);
    if (!obj) return nullptr;
    // Never copy more than the source holds.
    const int vcount = nv < src->nverts ? nv : src->nverts;
    const int pcount = np < src->npolys ? np : src->npolys;
    for (int i = 0; i < vcount; ++i) {
        obj->verts[i] = src->verts[i];
        // The projected record belongs to the source's vertex in the current frame, so the copy
        // must not share it.
        obj->verts[i].tv = nullptr;
    }
    obj->nverts = static_cast<int16_t>(vcount);
    for (int i = 0; i < pcount; ++i) {
        const POLYGON& sp = src->polys[i];
        POLYGON& p = obj->polys[i];
        p = sp;
        p.object = obj;
        // The struct copy brought the source's point array along. It is dropped before anything
        // can fail, or delete_obj would free memory the source still uses.
        p.points = nullptr;
        p.npoints = 0;
        p.maxpoints = 0;
        // At least one slot, because calloc of zero elements may return null and would look like a
        // failure.
        const int n = sp.npoints > 0 ? sp.npoints : 1;
        p.points = static_cast<VERTEX**>(std::calloc(static_cast<size_t>(n), sizeof(VERTEX*)));
        // Counted before the check so that delete_obj covers exactly the polygons set up so far;
        // this one's null pointer is harmless to free.
        obj->npolys = static_cast<int16_t>(i + 1);
        if (!p.points) {
            delete_obj(obj);
            return nullptr;
        }
        p.maxpoints = static_cast<int16_t>(n);
        for (int k = 0; k < sp.npoints; ++k) {
            // Turns each source pointer into an index and back into a pointer into the copy's own
            // array. Points beyond the copy's capacity are dropped: with nv = 3, a quad on
            // vertices 0 to 3 keeps 0, 1 and 2.
            const std::ptrdiff_t index = sp.points[k] - src->verts;
            if (index >= 0 && index < obj->maxverts) p.points[p.npoints++] = &obj->verts[index];
        }
    }
    // The sphere is taken over rather than recomputed, so a copy with fewer vertices keeps the
    // source's bounds.
    obj->osphx = src->osphx;
    obj->osphy = src->osphy;
    obj->osphz = src->osphz;
    obj->sphx = src->sphx;
    obj->sphy = src->sphy;
    obj->sphz = src->sphz;
    obj->sphr = src->sphr;
    obj->odepx = src->odepx;
    obj->odepy = src->odepy;
    obj->odepz = src->odepz;
    obj->depx = src->depx;
    obj->depy = src->depy;
    obj->depz = src->depz;
    return obj;
}

void set_obj_flags(OBJECT* obj, uint8_t flags) { obj->oflags = flags; }
uint8_t get_obj_flags(const OBJECT* obj) { return obj->oflags; }
unsigned get_object_sorting(const OBJECT* obj) { return obj->sorting; }

// Setting SORT_CENTRE moves the depth point to the object-space centre; the next apply_matrix
// carries it into the world. Clearing the bit leaves the depth point where it was.
void set_object_sorting(OBJECT* obj, unsigned word)
{
    obj->sorting = static_cast<uint16_t>(word);
    if (obj->sorting & SORT_CENTRE) {
        obj->odepx = obj->depx = obj->osphx;
        obj->odepy = obj->depy = obj->osphy;
        obj->odepz = obj->depz = obj->osphz;
    }
}

void* get_object_owner(const OBJECT* obj) { return obj->owner; }
void set_object_owner(OBJECT* obj, void* owner) { obj->owner = owner; }

// Gives the sphere centre in world coordinates, as of the last placement, and returns the radius.
int32_t object_bounds(const OBJECT* obj, int32_t* x, int32_t* y, int32_t* z)
{
    *x = obj->sphx;
    *y = obj->sphy;
    *z = obj->sphz;
    return obj->sphr;
}

void get_obj_info(const OBJECT* obj, int* nv, int* np, char* name_out, int maxlen)
{
    *nv = obj->nverts;
    *np = obj->npolys;
    // The counts are delivered even when no name buffer is given.
    if (maxlen <= 0 || !name_out) return;
    const char* name = obj->name ? obj->name : "";
    // Like strncpy: zero-padded, unterminated when the name fills the buffer.
    int i = 0;
    for (; i < maxlen && name[i]; ++i) name_out[i] = name[i];
    for (; i < maxlen; ++i) name_out[i] = 0;
}

// World position as of the last placement. The index is not checked and must be below the vertex
// count.
void get_vertex_world_info(const OBJECT* obj, int index, int32_t* x, int32_t* y, int32_t* z)
{
    const VERTEX& v = obj->verts[index];
    *x = v.x;
    *y = v.y;
    *z = v.z;
}

// Object coordinates, unaffected by placement; the index is not checked here either.
void get_vertex_info(const OBJECT* obj, int index, int32_t* x, int32_t* y, int32_t* z)
{
    const VERTEX& v = obj->verts[index];
    *x = v.ox;
    *y = v.oy;
    *z = v.oz;
}

// npoints receives the full count even if verts_out is shorter: a quad with maxverts = 3 reports 4
// but writes three indices. The caller must compare the two before reading the list.
void get_poly_info(const OBJECT* obj, int index, unsigned* color, int* npoints, int* verts_out, int maxverts)
{
    const POLYGON& p = obj->polys[index];
    *color = p.color;
    *npoints = p.npoints;
    for (int i = 0; i < p.npoints && i < maxverts; ++i) verts_out[i] = static_cast<int>(p.points[i] - obj->verts);
}

// Replaces the whole word, including the highlight bit.
void set_poly_color(OBJECT* obj, int index, unsigned color) { obj->polys[index].color = static_cast<uint16_t>(color); }

// Makes the present placement the new object shape. Normals, sphere and depth point keep their old
// object-space values until compute_obj runs; it renews the depth point only under SORT_CENTRE.
void copy_world_to_object(OBJECT* obj)
{
    for (int i = 0; i < obj->nverts; ++i) {
        VERTEX& v = obj->verts[i];
        v.ox = v.x;
        v.oy = v.y;
        v.oz = v.z;
    }
}

// Starts from the object coordinates each time, so rounding errors do not build up over repeated
// placements. The radius is left alone, which holds for matrices that rotate and move but do not
// scale.
void apply_matrix(OBJECT* obj, const MATRIX m)
{
    for (int i = 0; i < obj->nverts; ++i) {
        VERTEX& v = obj->verts[i];
        v.x = v.ox;
        v.y = v.oy;
        v.z = v.oz;
        matrix_point(m, &v.x, &v.y, &v.z);
    }
    // Normals are directions: they must turn with the object but not shift with its position,
    // hence the separate rotation matrix.
    MATRIX rot;
    matrix_rot_copy(m, rot);
    for (int i = 0; i < obj->npolys; ++i) {
        POLYGON& p = obj->polys[i];
        p.nx = p.onx;
        p.ny = p.ony;
        p.nz = p.onz;
        matrix_point(rot, &p.nx, &p.ny, &p.nz);
    }
    obj->sphx = obj->osphx;
    obj->sphy = obj->osphy;
    obj->sphz = obj->osphz;
    matrix_point(m, &obj->sphx, &obj->sphy, &obj->sphz);
    obj->depx = obj->odepx;
    obj->depy = obj->odepy;
    obj->depz = obj->odepz;
    matrix_point(m, &obj->depx, &obj->depy, &obj->depz);
}

OBJLIST* new_objlist() { return static_cast<OBJLIST*>(std::calloc(1, sizeof(OBJLIST))); }

// Puts the object at the head, so lists run newest first. There is one link per object, so it must
// not be in a list already; adding the head again would link it to itself.
void add_to_objlist(OBJLIST* list, OBJECT* obj)
{
    obj->next = list->head;
    list->head = obj;
}

// The link is cleared even if the object was not found, so passing an object from another list
// would cut that list short after it.
void remove_from_objlist(OBJLIST* list, OBJECT* obj)
{
    if (list->head == obj) {
        list->head = obj->next;
    } else {
        for (OBJECT* o = list->head; o; o = o->next)
            if (o->next == obj) {
                o->next = obj->next;
                break;
            }
    }
    obj->next = nullptr;
}

// Frees the list alone; its objects survive, each with a cleared link.
void del_objlist(OBJLIST* list)
{
    if (!list) return;
    while (list->head) remove_from_objlist(list, list->head);
    std::free(list);
}

OBJECT* first_in_objlist(const OBJLIST* list) { return list->head; }
OBJECT* next_in_objlist(const OBJLIST*, const OBJECT* obj) { return obj->next; }

// Links run forward, so this walks from the head. Null means the object is first or not in the
// list.
OBJECT* prev_in_objlist(const OBJLIST* list, const OBJECT* obj)
{
    for (OBJECT* o = list->head; o; o = o->next)
        if (o->next == obj) return o;
    return nullptr;
}

int is_first_in_objlist(const OBJLIST* list, const OBJECT* obj) { return list->head == obj ? 1 : 0; }
// Tests just the link, so an object in no list also counts as last.
int is_last_in_objlist(const OBJLIST*, const OBJECT* obj) { return obj->next == nullptr ? 1 : 0; }

// ---- Picking and highlighting ---------------------------------------------

void highlight_obj(OBJECT* obj)
{
    for (int i = 0; i < obj->npolys; ++i) obj->polys[i].color |= POLY_HIGHLIGHT;
    obj->oflags |= OBJ_HIGHLIGHTED;
}

void unhighlight_obj(OBJECT* obj)
{
    for (int i = 0; i < obj->npolys; ++i) obj->polys[i].color &= static_cast<uint16_t>(~POLY_HIGHLIGHT);
    obj->oflags &= static_cast<uint8_t>(~OBJ_HIGHLIGHTED);
}

// Coordinates are quarter pixels, as in the projected vertices. Each edge meeting the row is
// classed as left or right of the point; one on each side means inside, two on the same side mean
// outside, and a point on an edge counts as inside.
int point_in_poly(const DPOLY* p, int32_t x, int32_t y)
{
    const int n = p->count;
    if (n < 1) return 0;
    TVERTEX* const* v = dpoly_points(p);

    // Bounding test: a point level with the largest column or row is outside.
    bool all_left = true, all_right = true, all_above = true, all_below = true;
    for (int i = 0; i < n; ++i) {
        all_left = all_left && v[i]->sx <= x;
        all_right = all_right && v[i]->sx > x;
        all_above = all_above && v[i]->sy <= y;
        all_below = all_below && v[i]->sy > y;
    }
    if (all_left || all_right || all_above || all_below) return 0;

    // Crossings of the point's row, one on each side for a convex outline.
    bool left = false, right = false;
    for (int j = 0; j < n; ++j) {
        const TVERTEX* a = v[j];
        const TVERTEX* b = v[j + 1 < n ? j + 1 : 0];
        if ((a->sy < y && b->sy < y) || (a->sy > y && b->sy > y)) continue;
        // An edge lying along the row settles the answer by its span: from 8 to 24, x = 12 is
        // inside and x = 4 is outside.
        if (a->sy == y && b->sy == y) return (a->sx < x && b->sx < x) || (a->sx > x && b->sx > x) ? 0 : 1;
        if (b->sy == y) continue;  // the vertex is counted by the following edge
        bool is_left;
        if (a->sx < x && b->sx < x) {
            is_left = true;
        } else if (a->sx > x && b->sx > x) {
            is_left = false;
        } else {
            // The column where the edge meets the row. From (8, 0) to (24, 32) at y = 8, k = 8 *
            // 16 / 32 + 8 = 12, so x = 20 has this edge on its left. The divisor cannot be 0,
            // since level edges were dealt with above.
            const float k = static_cast<float>(y - a->sy) *
                                (static_cast<float>(b->sx - a->sx) / static_cast<float>(b->sy - a->sy)) +
                            static_cast<float>(a->sx);
            const float fx = static_cast<float>(x);
            if (fx == k) return 1;
            is_left = fx > k;
        }
        if (is_left) {
            if (left) return 0;
            if (right) return 1;
            left = true;
        } else {
            if (right) return 0;
            if (left) return 1;
            right = true;
        }
    }
    // A single crossing ends up here, as when the row just touches the topmost vertex beside the
    // point.
    return 0;
}

OBJECT* where_screen_pt(int* poly_out, int* vert_out, int x, int y)
{
    if (!vispolys) return nullptr;
    // Pixels to quarter pixels: column 10 becomes 40.
    const int32_t sx = wrap_mul(x, 4), sy = wrap_mul(y, 4);
    // Searched from the end, because later entries are drawn over earlier ones.
    for (int i = npols - 1; i >= 0; --i) {
        const DPOLY* d = static_cast<const DPOLY*>(vispolys[i].ptr);
        if (!point_in_poly(d, sx, sy)) continue;
        const POLYGON* p = d->polygon;
        OBJECT* o = p->object;
        if (poly_out) *poly_out = static_cast<int>(p - o->polys);
        if (vert_out) {
            bool taken = false;
            int32_t best = 0;
            // Stays 0 if none of the polygon's points has a screen position.
            int best_k = 0;
            for (int k = 0; k < p->npoints; ++k) {
                const TVERTEX* t = p->points[k]->tv;
                if (!t || !t->projected) continue;  // no screen position this frame
                const int32_t dx = wrap_sub(t->sx, sx), dy = wrap_sub(t->sy, sy);
                const int32_t d2 = wrap_add(wrap_mul(dx, dx), wrap_mul(dy, dy));
                if (!taken || d2 < best) {
                    taken = true;
                    best = d2;
                    best_k = k;
                }
            }
            *vert_out = best_k;
        }
        return o;
    }
    return nullptr;
}

int32_t where_pt(const OBJLIST* list, int32_t x, int32_t y, int32_t z, OBJECT** obj_out, int* vert_out)
{
    *obj_out = nullptr;
    *vert_out = 0;
    bool taken = false;
    int32_t best = 0;
    for (OBJECT* o = list->head; o; o = o->next) {
        if (o->oflags & OBJ_HIDDEN) continue;
        const int32_t dx = wrap_sub(x, o->sphx), dy = wrap_sub(y, o->sphy), dz = wrap_sub(z, o->sphz);
        const int64_t r = o->sphr;
        // This box test must precede the squared one, whose 32-bit sums wrap: an offset of 65536
        // squares to 0 and would pass as a direct hit. The 64-bit absolute value also copes with
        // the most negative offset.
        if (std::llabs(dx) > r || std::llabs(dy) > r || std::llabs(dz) > r) continue;
        if (wrap_add(wrap_add(wrap_mul(dx, dx), wrap_mul(dy, dy)), wrap_mul(dz, dz)) > wrap_mul(o->sphr, o->sphr))
            continue;
        for (int k = 0; k < o->nverts; ++k) {
            const VERTEX& v = o->verts[k];
            const int32_t ex = wrap_sub(x, v.x), ey = wrap_sub(y, v.y), ez = wrap_sub(z, v.z);
            const int32_t d2 = wrap_add(wrap_add(wrap_mul(ex, ex), wrap_mul(ey, ey)), wrap_mul(ez, ez));
            // Strictly nearer, so on a tie the vertex met first stays. The best distance carries
            // over from object to object.
            if (!taken || d2 < best) {
                taken = true;
                best = d2;
                *obj_out = o;
                *vert_out = k;
            }
        }
    }
    // A squared distance of 10 returns 3. Since 0 can also mean an exact hit, callers tell a miss
    // by the null object.
    return taken ? float_to_long(std::floor(std::sqrt(static_cast<double>(best)))) : 0;
}
