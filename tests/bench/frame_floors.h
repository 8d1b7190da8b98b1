// Floors for the whole frame, drawn into a linear 320x200 buffer of bytes
// (one per pixel, no planes, no ports): a frame's spans from screen polygons
// with every row one memset, the backdrop's bands and the pool's mirrored
// rows as whole-row stores; and the frame of the 1500-square grid from world
// space: transform, back faces, light, a radix sort, fill, backdrop, pool.
// Each is checked against the frame as the viewer draws it, pixel for pixel.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "demo/render/color256.h"
#include "demo/render/fmultpx_edges.h"
#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"

namespace floors {

constexpr int width = 320, height = 200;
using Screen = std::array<uint8_t, width * height>;

// One polygon as the display takes it.
struct ScreenPoly {
    int count;
    uint8_t color;
    int points[2 * MAX_SUBMIT_POINTS];
};

// The backdrop's bands (one colour for each pair of rows from row 0) and the
// pool: rows from pool_top down, each the row `step` times as far above.
struct Surround {
    std::vector<uint8_t> bands;
    int pool_top = 160, step = 3;
};

// n bytes of colour c from p on, in as few stores as the row needs: 8 bytes
// at a time, the last 8 overlapping (a row is one memset, without the call).
inline void put_row(uint8_t* p, int n, uint8_t c)
{
    const uint64_t w = c * 0x0101010101010101ull;
    if (n >= 8) {
        for (int i = 0; i + 8 < n; i += 8) std::memcpy(p + i, &w, 8);
        std::memcpy(p + n - 8, &w, 8);
    } else if (n >= 4) {
        std::memcpy(p, &w, 4);
        std::memcpy(p + n - 4, &w, 4);
    } else {
        for (int i = 0; i < n; ++i) p[i] = c;
    }
}

// The polygon's rows between its edges, walked as the solid filler walks
// them, each clipped to the screen and stored as one row.
inline void fill(Screen& s, const int* points, int count, uint8_t color)
{
    using namespace fill;
    Chain fwd, bwd;
    outline_chains(count, points, &fwd, &bwd);
    EDGE l{}, r{};
    int li = 0, ri = 0;
    if (!next_edge(fwd.data(), count, &li, &l, true) || !next_edge(bwd.data(), count, &ri, &r, false)) return;
    int y = fwd[0].y;
    for (;;) {
        const int end = l.yb < r.yb ? l.yb : r.yb;
        for (; y < end; ++y, l.pos += l.slope, r.pos += r.slope) {
            if (y < 0 || y >= height) continue;
            const int xl = std::max(column(l.pos), 0), xr = std::min(column(r.pos), width - 1);
            if (xr >= xl) put_row(&s[static_cast<size_t>(y) * width + xl], xr - xl + 1, color);
        }
        if (l.yb == y && !next_edge(fwd.data(), count, &li, &l, true)) return;
        if (r.yb == y && !next_edge(bwd.data(), count, &ri, &r, false)) return;
    }
}

inline void backdrop(Screen& s, const Surround& around)
{
    for (size_t b = 0; b < around.bands.size(); ++b) {
        const int y = static_cast<int>(2 * b), rows = std::min(2, height - y);
        std::memset(&s[static_cast<size_t>(y) * width], around.bands[b], static_cast<size_t>(rows * width));
    }
}

inline void pool(Screen& s, const Surround& around)
{
    for (int y = around.pool_top; y < height; ++y) {
        const int from = around.pool_top - around.step * (y - around.pool_top + 1);
        if (from >= 0) std::memcpy(&s[static_cast<size_t>(y) * width], &s[static_cast<size_t>(from) * width], width);
    }
}

// The frame from its screen polygons, far to near.
inline void linear_frame(Screen& s, const std::vector<ScreenPoly>& polys, const Surround& around)
{
    backdrop(s, around);
    for (const ScreenPoly& p : polys) fill(s, p.points, p.count, p.color);
    pool(s, around);
}

// A one-object world of quads as plain arrays, and the view's factors: what
// the whole-frame floor starts from each frame.
struct World {
    std::vector<int32_t> x, y, z;
    std::vector<std::array<int, 4>> quads;
    std::vector<const POLYGON*> polys;  // for the normal and the colour word
    int32_t eye[3];
    int32_t xr[3], yr[3], zr[3];
    int64_t xmul, ymul;
    int32_t cx4, cy4;
};

inline World world_of(const OBJECT* o, const VIEW& v)
{
    World w;
    for (int i = 0; i < o->nverts; ++i) {
        w.x.push_back(o->verts[i].x);
        w.y.push_back(o->verts[i].y);
        w.z.push_back(o->verts[i].z);
    }
    for (int i = 0; i < o->npolys; ++i) {
        const POLYGON& p = o->polys[i];
        if (p.npoints != 4) continue;
        std::array<int, 4> q{};
        for (int k = 0; k < 4; ++k) q[k] = static_cast<int>(p.points[k] - o->verts);
        w.quads.push_back(q);
        w.polys.push_back(&p);
    }
    const MATRIX& m = v.view_matrix;
    for (int i = 0; i < 3; ++i) {
        w.eye[i] = m[3][i];
        w.xr[i] = static_cast<int32_t>((int64_t{v.x_scale} * m[0][i]) >> 16);
        w.yr[i] = static_cast<int32_t>((int64_t{v.y_scale} * m[1][i]) >> 16);
        w.zr[i] = m[2][i];
    }
    w.xmul = int64_t{1} << v.x_shift;
    w.ymul = int64_t{1} << v.y_shift;
    w.cx4 = v.centre_x * 4;
    w.cy4 = v.centre_y * 4;
    return w;
}

// Scratch of the whole-frame floor, kept between frames.
struct WorldScratch {
    std::vector<int32_t> sx, sy, depth;
    std::vector<uint32_t> keys, order, spare;
    std::vector<std::array<int, 8>> points;  // the quads kept, their screen points
    std::vector<uint8_t> colors;
};

// The grid's frame from world space: every vertex transformed and projected
// once, back faces dropped, each quad lit and given its deepest vertex's
// depth, sorted far to near by a radix sort of the depths, filled.
inline void world_frame(Screen& s, const World& w, WorldScratch& k, const Surround& around)
{
    const size_t nv = w.x.size(), nq = w.quads.size();
    k.sx.resize(nv);
    k.sy.resize(nv);
    k.depth.resize(nv);
    for (size_t i = 0; i < nv; ++i) {
        const int64_t dx = w.x[i] - w.eye[0], dy = w.y[i] - w.eye[1], dz = w.z[i] - w.eye[2];
        const auto px = static_cast<int32_t>((w.xr[0] * dx + w.xr[1] * dy + w.xr[2] * dz) >> 27);
        const auto py = static_cast<int32_t>((w.yr[0] * dx + w.yr[1] * dy + w.yr[2] * dz) >> 27);
        const auto pz = static_cast<int32_t>((w.zr[0] * dx + w.zr[1] * dy + w.zr[2] * dz) >> 27);
        const int64_t z = pz ? pz : 1;
        const auto sx = static_cast<uint32_t>(static_cast<int32_t>(px * w.xmul / z) + w.cx4) & ~3u;
        const auto sy = static_cast<uint32_t>(w.cy4 - static_cast<int32_t>(py * w.ymul / z)) & ~3u;
        k.sx[i] = (static_cast<int32_t>(sx) + 2) >> 2;
        k.sy[i] = (static_cast<int32_t>(sy) + 2) >> 2;
        k.depth[i] = pz;
    }
    k.points.clear();
    k.colors.clear();
    k.keys.clear();
    for (size_t q = 0; q < nq; ++q) {
        const std::array<int, 4>& v = w.quads[q];
        const POLYGON* p = w.polys[q];
        const int64_t facing = int64_t{p->nx} * (w.x[v[0]] - w.eye[0]) + int64_t{p->ny} * (w.y[v[0]] - w.eye[1]) +
                               int64_t{p->nz} * (w.z[v[0]] - w.eye[2]);
        if (facing >= 0) continue;
        int32_t deepest = k.depth[v[0]];
        std::array<int, 8>& pts = k.points.emplace_back();
        for (int j = 0; j < 4; ++j) {
            pts[2 * j] = k.sx[v[j]];
            pts[2 * j + 1] = k.sy[v[j]];
            deepest = std::max(deepest, k.depth[v[j]]);
        }
        k.colors.push_back(static_cast<uint8_t>(user_poly_color(p, p->color, deepest) & 0xFF));
        k.keys.push_back(static_cast<uint32_t>(std::max(deepest, 0)));
    }
    // Far first: keys that grow as the depth falls, from 0.
    uint32_t far = 0;
    for (const uint32_t d : k.keys) far = std::max(far, d);
    for (uint32_t& key : k.keys) key = far - key;
    // Eight bits a pass, as many passes as the keys need, stable.
    const size_t n = k.points.size();
    k.order.resize(n);
    k.spare.resize(n);
    uint32_t top = 0;
    for (size_t i = 0; i < n; ++i) {
        k.order[i] = static_cast<uint32_t>(i);
        top |= k.keys[i];
    }
    for (int shift = 0; shift < 32 && (top >> shift) != 0; shift += 8) {
        std::array<uint32_t, 257> counts{};
        for (size_t i = 0; i < n; ++i) ++counts[((k.keys[k.order[i]] >> shift) & 0xFF) + 1];
        for (size_t c = 1; c < counts.size(); ++c) counts[c] += counts[c - 1];
        for (size_t i = 0; i < n; ++i) k.spare[counts[(k.keys[k.order[i]] >> shift) & 0xFF]++] = k.order[i];
        std::swap(k.order, k.spare);
    }
    backdrop(s, around);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t q = k.order[i];
        fill(s, k.points[q].data(), 4, k.colors[q]);
    }
    pool(s, around);
}

}  // namespace floors
