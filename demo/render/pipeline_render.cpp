// The render pipeline: object culling, vertex transform and projection,
// hither and window clipping, lighting, sorting far to near and drawing.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "demo/render/color256.h"
#include "demo/render/depth_sort.h"
#include "demo/render/pipeline.h"
#include "demo/render/pipeline_arena.h"
#include "demo/render/render.h"
#include "demo/world/mathinit.h"

int npols = 0;
FRAME_LIGHT frame_light = {0, 0, 0};
SORT_ENTRY* vispolys = nullptr;
SORT_ENTRY* visobjs = nullptr;
SORT_ENTRY* polist = nullptr;
int wireframe = 0;

uint8_t* arena_low = nullptr;
uint8_t* arena_high = nullptr;

namespace {

// The view as the frame being drawn uses it.
struct FRAME {
    int32_t ex, ey, ez;               // eye
    int32_t xr[3], yr[3];             // rows 0 and 1 times the projection factors
    int32_t r0[3], r1[3], r2[3];      // rows 0, 1, 2 as they are
    int64_t xmul, ymul;               // 2^x_shift, 2^y_shift
    int32_t cx4, cy4;                 // projection centre x 4
    int32_t left4, right4, top4, bottom4;
    int64_t hither4, yon4;            // for polygons, quarter units
    int64_t hither, yon;              // for objects, world units
    int32_t left_c, left_m, right_c, right_m, top_c, top_m, bottom_c, bottom_m;
    int16_t orientation;
    int16_t flags;
    bool mirrored;                    // one flip, not both: the winding reverses
};

FRAME fr;
bool space_left = true;

// The display polygons as the display takes them, kept beside the arena
// while the frame is gathered, so that drawing reads each in one place: the
// point count, the displayed colour, then the points (x, y in pixels, in
// drawing order). A polygon for which there is no room here is drawn from
// its record in the arena.
constexpr int DRAWN_SIZE = 16 * MAX_SORT_ENTRIES;
int drawn[DRAWN_SIZE];
int drawn_used = 0;


// The outline's points as the display takes them: mirroring reverses the
// winding, and the fillers want one winding.
void screen_points(const DPOLY* p, int* points)
{
    const int n = p->count;
    TVERTEX* const* v = dpoly_points(p);
    const bool reverse = fr.mirrored;
    for (int k = 0; k < n; ++k) {
        const TVERTEX* t = v[reverse ? n - 1 - k : k];
        points[2 * k] = static_cast<int16_t>((t->sx + 2) >> 2);
        points[2 * k + 1] = static_cast<int16_t>((t->sy + 2) >> 2);
    }
}

uint16_t sort_word = 0;

// (a . b) >> shift over three 32-bit pairs, 64-bit sum, low 32 bits.
int32_t dot3(const int32_t* row, int32_t dx, int32_t dy, int32_t dz, int shift)
{
    const int64_t s = static_cast<int64_t>(row[0]) * dx + static_cast<int64_t>(row[1]) * dy +
                      static_cast<int64_t>(row[2]) * dz;
    return static_cast<int32_t>(s >> shift);
}

// Arena records; null (and the space-left flag cleared) when the two ends
// would come within the margin of each other.
[[gnu::always_inline]] inline TVERTEX* new_tvertex()
{
    if (arena_high - arena_low < ARENA_TVERTEX_BYTES + ARENA_MARGIN) {
        space_left = false;
        return nullptr;
    }
    arena_high -= ARENA_TVERTEX_BYTES;
    return reinterpret_cast<TVERTEX*>(arena_high);
}

[[gnu::always_inline]] inline void* take_low(int n)
{
    if (arena_high - arena_low < n + ARENA_MARGIN) {
        space_left = false;
        return nullptr;
    }
    void* p = arena_low;
    arena_low += n;
    return p;
}

bool in_arena(const void* p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto base = reinterpret_cast<uintptr_t>(render_arena);
    return a >= base && a < base + ARENA_SIZE;
}

// ---- Objects ------------------------------------------------------------------

// 0 when the object may be seen; else why not (hidden, hidden by the view's
// flags, nearer than hither, beyond yon, outside a side plane).
int object_test(const OBJECT* o)
{
    if (o->oflags & OBJ_HIDDEN) return 7;
    if ((o->oflags & OBJ_HIGHLIGHTED) && (fr.flags & VIEW_HIDE_HIGHLIGHTED)) return 8;
    if (!(o->oflags & OBJ_HIGHLIGHTED) && (fr.flags & VIEW_HIDE_PLAIN)) return 9;

    const int32_t dx = wrap_sub(o->sphx, fr.ex), dy = wrap_sub(o->sphy, fr.ey), dz = wrap_sub(o->sphz, fr.ez);
    const int64_t r = o->sphr;
    const int32_t zc = dot3(fr.r2, dx, dy, dz, 29);
    if (zc + r < fr.hither) return 1;
    if (zc - r > fr.yon) return 2;

    // (c * v) >> 29 with a 64-bit product, low 32 bits.
    auto side = [](int64_t c, int32_t v) { return static_cast<int64_t>(static_cast<int32_t>((c * v) >> 29)); };
    const int32_t xc = dot3(fr.r0, dx, dy, dz, 29);
    if (side(-int64_t{fr.left_c}, zc) - r > side(fr.left_m, xc)) return 3;
    if (side(-int64_t{fr.right_c}, zc) - r > -side(fr.right_m, xc)) return 4;
    const int32_t yc = dot3(fr.r1, dx, dy, dz, 29);
    if (side(-int64_t{fr.bottom_c}, zc) - r > side(fr.bottom_m, yc)) return 5;
    if (side(-int64_t{fr.top_c}, zc) - r > -side(fr.top_m, yc)) return 6;
    return 0;
}

// ---- Vertices -------------------------------------------------------------------

// The vertex in view space, not yet projected.
[[gnu::always_inline]] inline void transform(const VERTEX* v, TVERTEX* t)
{
    const int32_t dx = wrap_sub(v->x, fr.ex), dy = wrap_sub(v->y, fr.ey), dz = wrap_sub(v->z, fr.ez);
    t->px = dot3(fr.xr, dx, dy, dz, 27);
    t->py = dot3(fr.yr, dx, dy, dz, 27);
    t->pz = v->vz;
    t->projected = 0;
    t->outcode = 0;
}

// The vertex's TVERTEX of this frame, transformed on first use.
[[gnu::always_inline]] inline TVERTEX* vertex_tv(VERTEX* v)
{
    if (v->tv) return v->tv;
    TVERTEX* t = new_tvertex();
    if (!t) return nullptr;
    transform(v, t);
    v->tv = t;
    return t;
}

void project_now(TVERTEX* t)
{
    const int64_t z = t->pz ? t->pz : 1;  // only a hither of 0 or less lets a depth of 0 through
    const int32_t sx = wrap_add(static_cast<int32_t>(t->px * fr.xmul / z), fr.cx4);
    const int32_t sy = wrap_sub(fr.cy4, static_cast<int32_t>(t->py * fr.ymul / z));
    t->sx = static_cast<int32_t>(static_cast<uint32_t>(sx) & ~3u);
    t->sy = static_cast<int32_t>(static_cast<uint32_t>(sy) & ~3u);
    uint8_t code = 0;
    if (t->sx < fr.left4) code |= OUT_LEFT;
    if (t->sx > fr.right4) code |= OUT_RIGHT;
    if (t->sy < fr.top4) code |= OUT_TOP;
    if (t->sy > fr.bottom4) code |= OUT_BOTTOM;
    t->outcode = code;
    t->projected = 1;
}

inline void project(TVERTEX* t)
{
    if (!t->projected) project_now(t);
}

// a + (e - a_key) * (b - a) / (b_key - a_key), 64-bit product and quotient.
int32_t lerp(int32_t a, int32_t b, int64_t e, int32_t a_key, int32_t b_key)
{
    const int64_t d = static_cast<int64_t>(b_key) - a_key;
    return static_cast<int32_t>((e - a_key) * (static_cast<int64_t>(b) - a) / d + a);
}

// Where the edge meets the hither plane, from its nearer end, so that both
// directions of the edge (and both polygons sharing it) give the same point.
TVERTEX* hither_cut(const TVERTEX* a, const TVERTEX* b)
{
    const TVERTEX* lo = a->pz <= b->pz ? a : b;
    const TVERTEX* hi = lo == a ? b : a;
    TVERTEX* t = new_tvertex();
    if (!t) return nullptr;
    const int64_t h = fr.hither4;
    t->px = lerp(lo->px, hi->px, h, lo->pz, hi->pz);
    t->py = lerp(lo->py, hi->py, h, lo->pz, hi->pz);
    t->pz = static_cast<int32_t>(h);
    t->projected = 0;
    t->outcode = 0;
    return t;
}

// ---- Window clipper ---------------------------------------------------------------

// Four chained stages, top, right, bottom, left; the last appends to the
// outline after the display polygon record.
struct CLIPPER {
    TVERTEX* first[4];
    TVERTEX* prev[4];
    TVERTEX** out;
    int count;
    bool ok;
};

CLIPPER clip;

bool inside(int stage, const TVERTEX* t)
{
    switch (stage) {
    case 0: return t->sy >= fr.top4;
    case 1: return t->sx <= fr.right4;
    case 2: return t->sy <= fr.bottom4;
    default: return t->sx >= fr.left4;
    }
}

// The edge's crossing of the stage's line, interpolated from the end with
// the smaller row (for rows) or column (for columns).
TVERTEX* window_cut(int stage, const TVERTEX* a, const TVERTEX* b)
{
    TVERTEX* t = new_tvertex();
    if (!t) return nullptr;
    t->px = t->py = 0;
    t->projected = 1;
    t->outcode = 0;
    if (stage == 0 || stage == 2) {
        const int32_t e = stage == 0 ? fr.top4 : fr.bottom4;
        const TVERTEX* lo = a->sy <= b->sy ? a : b;
        const TVERTEX* hi = lo == a ? b : a;
        t->sy = e;
        t->sx = lerp(lo->sx, hi->sx, e, lo->sy, hi->sy);
        t->pz = lerp(lo->pz, hi->pz, e, lo->sy, hi->sy);
    } else {
        const int32_t e = stage == 1 ? fr.right4 : fr.left4;
        const TVERTEX* lo = a->sx <= b->sx ? a : b;
        const TVERTEX* hi = lo == a ? b : a;
        t->sx = e;
        t->sy = lerp(lo->sy, hi->sy, e, lo->sx, hi->sx);
        t->pz = lerp(lo->pz, hi->pz, e, lo->sx, hi->sx);
    }
    return t;
}

void clip_put(int stage, TVERTEX* t)
{
    if (!clip.ok) return;
    if (stage == 4) {
        // The outline is handed on as at most MAX_SUBMIT_POINTS screen points.
        if (clip.count >= MAX_SUBMIT_POINTS || !take_low(ARENA_POINT_BYTES)) {
            clip.ok = false;
            return;
        }
        clip.out[clip.count++] = t;
        return;
    }
    if (!clip.first[stage]) {
        clip.first[stage] = clip.prev[stage] = t;
        if (inside(stage, t)) clip_put(stage + 1, t);
        return;
    }
    const bool in = inside(stage, t);
    if (in != inside(stage, clip.prev[stage])) {
        TVERTEX* c = window_cut(stage, clip.prev[stage], t);
        if (!c) {
            clip.ok = false;
            return;
        }
        clip_put(stage + 1, c);
    }
    clip.prev[stage] = t;
    if (in) clip_put(stage + 1, t);
}

void clip_close(int stage)
{
    if (stage == 4 || !clip.ok) return;
    TVERTEX* f = clip.first[stage];
    if (f && inside(stage, f) != inside(stage, clip.prev[stage])) {
        TVERTEX* c = window_cut(stage, clip.prev[stage], f);
        if (!c) {
            clip.ok = false;
            return;
        }
        clip_put(stage + 1, c);
    }
    clip_close(stage + 1);
}

// ---- Polygons -----------------------------------------------------------------------

void add_entry(void* ptr, int32_t depth, int32_t at = -1)
{
    if (npols < MAX_SORT_ENTRIES) {
        polist[npols].ptr = ptr;
        polist[npols].depth = depth;
        polist[npols].drawn = at;
        ++npols;
    } else {
        space_left = false;
    }
}

// The polygon's displayed colour. Lighting is worked out again only when
// something it reads has changed since the polygon was last gathered: in a
// world standing still, only the view moves.
[[gnu::always_inline]] inline int lit_color(POLYGON* p, int32_t depth)
{
    const uint16_t word = p->color;
    if (!(word & SURFACE_MASK)) return user_poly_color(p, word, depth);
    const VERTEX* v = p->points[0];
    const int32_t dx = wrap_sub(frame_light.x, v->x), dy = wrap_sub(frame_light.y, v->y),
                  dz = wrap_sub(frame_light.z, v->z);
    auto& c = p->lit;
    if (c.word == word && ((c.dx ^ dx) | (c.dy ^ dy) | (c.dz ^ dz) | (c.nx ^ p->nx) | (c.ny ^ p->ny) | (c.nz ^ p->nz)) == 0)
        return c.color;
    const int color = user_poly_color(p, word, depth);
    c = {dx, dy, dz, p->nx, p->ny, p->nz, color, word};
    return color;
}

// Ready: every vertex of the object has its TVERTEX already, transformed;
// else each takes one on first use.
template <bool Ready>
[[gnu::always_inline]] inline void gather_polygon(POLYGON* p)
{
    auto tv = [](VERTEX* v) { return Ready ? v->tv : vertex_tv(v); };
    const int n = p->npoints;
    if (n < 1) return;
    VERTEX** pts = p->points;

    // Back faces, before any vertex is transformed; points and lines face both ways.
    if (n >= 3) {
        const VERTEX* v = pts[0];
        const int64_t d = static_cast<int64_t>(p->nx) * wrap_sub(v->x, fr.ex) +
                          static_cast<int64_t>(p->ny) * wrap_sub(v->y, fr.ey) +
                          static_cast<int64_t>(p->nz) * wrap_sub(v->z, fr.ez);
        if (d >= 0) return;
    }

    // Depth codes: wholly nearer than hither or wholly beyond yon is not drawn.
    uint8_t all = 3, any = 0;
    for (int k = 0; k < n; ++k) {
        const VERTEX* v = pts[k];
        all &= v->z_outcode;
        any |= v->z_outcode;
    }
    if (all) return;

    // Hither clipping and projection into the collection buffer: straight
    // into the place of the display polygon's outline, which the arena's
    // margin keeps free of vertices, unless the window clipper has to read it.
    TVERTEX* local[MAX_CLIP_VERTS];
    TVERTEX** const buf = arena_high - arena_low >= ARENA_MARGIN ? dpoly_points(reinterpret_cast<DPOLY*>(arena_low)) : local;
    int nc = 0;
    uint8_t or_code = 0, and_code = 0x0F;
    auto collect = [&](TVERTEX* t) {
        if (!t) return false;
        if (nc >= MAX_CLIP_VERTS) {  // the outline does not fit: dropped, and the frame ends here
            space_left = false;
            return false;
        }
        project(t);
        buf[nc++] = t;
        or_code |= t->outcode;
        and_code &= t->outcode;
        return true;
    };
    int32_t deepest = std::numeric_limits<int32_t>::min();
    if (!(any & 1)) {
        // Nothing nearer than hither (the usual case): the vertices as they are.
        const int m = n < MAX_CLIP_VERTS ? n : MAX_CLIP_VERTS;
        for (int k = 0; k < m; ++k) {
            TVERTEX* t = tv(pts[k]);
            if (!t) return;
            project(t);
            buf[k] = t;
            or_code |= t->outcode;
            and_code &= t->outcode;
            if (t->pz > deepest) deepest = t->pz;
        }
        if (n > MAX_CLIP_VERTS) {  // the outline does not fit: dropped, and the frame ends here
            tv(pts[MAX_CLIP_VERTS]);
            space_left = false;
            return;
        }
        nc = n;
    } else {
        TVERTEX* t0 = tv(pts[0]);
        if (!t0) return;
        const bool near0 = pts[0]->z_outcode & 1;
        if (!near0 && !collect(t0)) return;
        TVERTEX* prev = t0;
        bool prev_near = near0;
        for (int k = 1; k < n; ++k) {
            TVERTEX* t = tv(pts[k]);
            if (!t) return;
            const bool near = pts[k]->z_outcode & 1;
            if (near != prev_near && !collect(hither_cut(prev, t))) return;
            if (!near && !collect(t)) return;
            prev = t;
            prev_near = near;
        }
        if (n >= 3 && prev_near != near0 && !collect(hither_cut(prev, t0))) return;
        for (int k = 0; k < nc; ++k)
            if (buf[k]->pz > deepest) deepest = buf[k]->pz;
    }

    if ((nc < 3 && n > 2) || and_code != 0) return;

    // The display polygon and its depth by the sort word's rule.
    int32_t depth;
    if (sort_word & SORT_MEAN) {
        int64_t sum = 0;
        for (int k = 0; k < nc; ++k) sum += buf[k]->pz;
        depth = static_cast<int32_t>(sum / nc);
    } else if (sort_word & SORT_BACKMOST) {
        depth = std::numeric_limits<int32_t>::max();
    } else {
        depth = deepest;
    }
    uint8_t* const mark = arena_low;
    // Inside the window the record and its outline are taken at once; a
    // polygon to clip takes its outline as the clipper hands points on.
    DPOLY* d = static_cast<DPOLY*>(take_low(arena_polygon_bytes(or_code == 0 ? nc : 0)));
    if (!d) return;
    d->polygon = p;
    d->depth = depth;
    TVERTEX** outline = dpoly_points(d);
    if (or_code == 0) {
        if (buf != outline)
            for (int k = 0; k < nc; ++k) outline[k] = buf[k];
        d->count = static_cast<int16_t>(nc);
    } else {
        // The clipper writes the outline over what it reads.
        TVERTEX* const* in = buf;
        if (buf == outline) {
            for (int k = 0; k < nc; ++k) local[k] = buf[k];
            in = local;
        }
        clip = CLIPPER{};
        clip.out = outline;
        clip.ok = true;
        for (int k = 0; k < nc; ++k) clip_put(0, in[k]);
        if (nc > 2) clip_close(0);
        if (!clip.ok || (clip.count < 3 && nc > 2) || clip.count < 2) {
            arena_low = mark;
            return;
        }
        d->count = static_cast<int16_t>(clip.count);
    }
    d->color = lit_color(p, depth);
    int32_t at = -1;
    if (d->count <= MAX_SUBMIT_POINTS && drawn_used + 2 + 2 * d->count <= DRAWN_SIZE) {
        at = drawn_used;
        drawn[at] = d->count;
        drawn[at + 1] = d->color;
        screen_points(d, &drawn[at + 2]);
        drawn_used += 2 + 2 * d->count;
    }
    add_entry(d, depth, at);
    if (!space_left) {  // the list was full: dropped
        arena_low = mark;
        if (at >= 0) drawn_used = at;
    }
}

// The vertex's depth and depth code of this frame.
[[gnu::always_inline]] inline void vertex_depth(VERTEX* v)
{
    v->vz = dot3(fr.r2, wrap_sub(v->x, fr.ex), wrap_sub(v->y, fr.ey), wrap_sub(v->z, fr.ez), 27);
    v->z_outcode = static_cast<uint8_t>((v->vz < fr.hither4 ? 1 : 0) | (v->vz > fr.yon4 ? 2 : 0));
    v->z_done = 1;
}

void gather_object(OBJECT* o)
{
    const int nv = o->nverts;
    POLYGON* const polys = o->polys;
    const int n = o->npolys;
    // Where the arena has room for a TVERTEX of every vertex, one pass over
    // the vertices transforms them all, and the polygons take what they find.
    // Should the frame then run out of room, it is gathered again with each
    // TVERTEX taken on first use, as the arena's room is counted: vertices
    // that no polygon drawn uses take none.
    if (static_cast<int64_t>(nv) * ARENA_TVERTEX_BYTES + ARENA_MARGIN <= arena_high - arena_low) {
        uint8_t* const low = arena_low;
        uint8_t* const high = arena_high;
        const int entries = npols, drawn_at = drawn_used;
        for (int i = 0; i < nv; ++i) {
            VERTEX* v = &o->verts[i];
            vertex_depth(v);
            arena_high -= ARENA_TVERTEX_BYTES;
            TVERTEX* const t = reinterpret_cast<TVERTEX*>(arena_high);
            transform(v, t);
            v->tv = t;
        }
        for (int i = 0; i < n && space_left; ++i) gather_polygon<true>(&polys[i]);
        if (space_left) return;
        arena_low = low;
        arena_high = high;
        npols = entries;
        drawn_used = drawn_at;
        space_left = true;
    }
    // Every vertex's depth and depth code at once, in one pass over the
    // object's vertices.
    for (int i = 0; i < nv; ++i) {
        VERTEX* v = &o->verts[i];
        v->tv = nullptr;
        vertex_depth(v);
    }
    for (int i = 0; i < n && space_left; ++i) gather_polygon<false>(&polys[i]);
}

void start_frame(const VIEW* v)
{
    reset_arena();
    const MATRIX& m = v->view_matrix;
    fr.ex = m[3][0];
    fr.ey = m[3][1];
    fr.ez = m[3][2];
    const int64_t xs = (v->orientation & FLIP_X) ? -static_cast<int64_t>(v->x_scale) : v->x_scale;
    const int64_t ys = (v->orientation & FLIP_Y) ? -static_cast<int64_t>(v->y_scale) : v->y_scale;
    for (int i = 0; i < 3; ++i) {
        fr.r0[i] = m[0][i];
        fr.r1[i] = m[1][i];
        fr.r2[i] = m[2][i];
        fr.xr[i] = static_cast<int32_t>((xs * m[0][i]) >> 16);
        fr.yr[i] = static_cast<int32_t>((ys * m[1][i]) >> 16);
    }
    const int xshift = v->x_shift < 0 ? 0 : v->x_shift > 30 ? 30 : v->x_shift;
    const int yshift = v->y_shift < 0 ? 0 : v->y_shift > 30 ? 30 : v->y_shift;
    fr.xmul = int64_t{1} << xshift;
    fr.ymul = int64_t{1} << yshift;
    fr.cx4 = wrap_mul(v->centre_x, 4);
    fr.cy4 = wrap_mul(v->centre_y, 4);
    fr.left4 = wrap_mul(v->left, 4);
    fr.right4 = wrap_mul(v->right, 4);
    fr.top4 = wrap_mul(v->top, 4);
    fr.bottom4 = wrap_mul(v->bottom, 4);
    fr.hither = v->hither;
    fr.yon = v->yon;
    fr.hither4 = fr.hither * 4;
    fr.yon4 = fr.yon * 4;
    frame_light = {v->light_x, v->light_y, v->light_z};
    fr.left_c = v->left_c;
    fr.left_m = v->left_m;
    fr.right_c = v->right_c;
    fr.right_m = v->right_m;
    fr.top_c = v->top_c;
    fr.top_m = v->top_m;
    fr.bottom_c = v->bottom_c;
    fr.bottom_m = v->bottom_m;
    fr.orientation = v->orientation;
    fr.mirrored = ((v->orientation & FLIP_X) != 0) != ((v->orientation & FLIP_Y) != 0);
    fr.flags = v->flags;
    wireframe = v->flags & VIEW_WIREFRAME;
    npols = 0;
    space_left = true;
    polist = visobjs;
    drawn_used = 0;
}

}  // namespace

void render(OBJLIST* objlist, const VIEW* view)
{
    if (!render_arena || !objlist) return;
    start_frame(view);

    // Objects: whole-object entries, or their polygons, into visobjs.
    bool whole_objects = false;
    for (OBJECT* o = objlist->head; o && space_left; o = o->next) {
        if (object_test(o) != 0) continue;
        sort_word = o->sorting;
        if (sort_word & SORT_OBJECT) {
            const int32_t d = dot3(fr.r2, wrap_sub(o->depx, fr.ex), wrap_sub(o->depy, fr.ey),
                                   wrap_sub(o->depz, fr.ez), 27);
            add_entry(o, d);
            whole_objects = true;
        } else {
            gather_object(o);
        }
    }
    sort_far_to_near(visobjs, npols);

    // Far to near into vispolys, each whole object's polygons sorted among themselves;
    // a list of polygons alone is vispolys as it is.
    const int n = npols;
    if (!whole_objects && n > 0) std::swap(visobjs, vispolys);
    npols = whole_objects ? 0 : n;
    polist = vispolys;
    for (int i = 0; i < n && whole_objects; ++i) {
        if (in_arena(visobjs[i].ptr)) {
            if (npols >= MAX_SORT_ENTRIES) {
                space_left = false;
                break;
            }
            vispolys[npols++] = visobjs[i];
            continue;
        }
        OBJECT* o = static_cast<OBJECT*>(visobjs[i].ptr);
        sort_word = o->sorting;
        const int start = npols;
        gather_object(o);
        sort_far_to_near(vispolys + start, npols - start);
        if (!space_left) break;
    }

    user_setup_blitter();
    const SORT_ENTRY* const list = vispolys;
    const int count = npols;
    // The polygons lie in drawn[] in the order they were gathered, and are
    // read in the order of depth: each is asked for a few polygons ahead.
    constexpr int ahead = 4;
    for (int i = 0; i < count; ++i) {
        if (i + ahead < count && list[i + ahead].drawn >= 0) __builtin_prefetch(&drawn[list[i + ahead].drawn]);
        const SORT_ENTRY& e = list[i];
        if (e.drawn >= 0) {
            const int* const p = &drawn[e.drawn];
            if (p[0] >= 1) user_render_poly(p[0], p + 2, p[1], e.depth);
        } else {
            submit_poly(static_cast<const DPOLY*>(e.ptr), e.depth);
        }
    }
    user_reset_blitter();
}

void submit_poly(const DPOLY* p, int32_t depth)
{
    int points[2 * MAX_SUBMIT_POINTS];
    const int n = p->count;
    if (n < 1 || n > MAX_SUBMIT_POINTS) return;
    screen_points(p, points);
    user_render_poly(n, points, p->color, depth);
}
