// Polygon clean-up, merging and simplification.
#include "tools/plgconv/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <unordered_map>

#include <meshoptimizer.h>

namespace plgconv {

// Treats v as a column vector, so rotate(multiply(a, b), v) turns v by b first and then by a.
Vec3 rotate(const Mat3& m, Vec3 v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Mat3 multiply(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

// For a pure rotation this is also the inverse.
Mat3 transpose(const Mat3& m)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
    return r;
}

namespace {

// Newell's normal of the loop: counter-clockwise points give a normal
// towards the viewer, so it points inward for the renderer's front faces.
Vec3 newell(const std::vector<Vec3>& v, const std::vector<int>& idx)
{
    // The length of the sum is twice the polygon's area. The unit square (0,0), (1,0), (1,1),
    // (0,1) at z = 0 gets 2 from its third edge and 0 from the others, so n = (0, 0, 2). One or
    // two points cancel to zero.
    Vec3 n;
    for (size_t i = 0; i < idx.size(); ++i) {
        const Vec3 a = v[idx[i]], b = v[idx[(i + 1) % idx.size()]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

double length(Vec3 v) { return std::sqrt(dot(v, v)); }

// How far points may leave a face's plane, in world units: the rounding of
// the written coordinates.
constexpr double PLANE_TOLERANCE = 0.5;

// The loop projected onto the plane across its largest normal component,
// turned so that the outward normal points at the viewer.
std::vector<std::array<double, 2>> project(const std::vector<Vec3>& v, const std::vector<int>& idx, Vec3 out)
{
    // Dropping the axis with the largest normal component keeps the loop from collapsing to a
    // line. Negating the second coordinate mirrors faces that look the other way, so a sound loop
    // runs clockwise in the result whichever way it faces. Lengths and areas are foreshortened, so
    // only signs, ratios and angles between projected points are of use.
    const double ax = std::fabs(out.x), ay = std::fabs(out.y), az = std::fabs(out.z);
    std::vector<std::array<double, 2>> p(idx.size());
    for (size_t i = 0; i < idx.size(); ++i) {
        const Vec3 q = v[idx[i]];
        if (az >= ax && az >= ay) p[i] = {q.x, out.z > 0 ? q.y : -q.y};
        else if (ay >= ax) p[i] = {q.z, out.y > 0 ? q.x : -q.x};
        else p[i] = {q.y, out.x > 0 ? q.z : -q.z};
    }
    return p;
}

// Cross product of ab and bc: negative for a right turn, positive for a left one, zero when the
// points are in line. It is also twice the signed area of abc, which lets triangulate use it to
// tell on which side of ab a point lies.
double turn(const std::array<double, 2>& a, const std::array<double, 2>& b, const std::array<double, 2>& c)
{
    return (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
}

bool convex_planar(const std::vector<Vec3>& v, const std::vector<int>& idx)
{
    const size_t n = idx.size();
    if (n < 3 || n > static_cast<size_t>(MAX_POLY_POINTS)) return false;
    const Vec3 out = newell(v, idx) * -1.0;
    const double len = length(out);
    // Written as a negated comparison so that a NaN length is refused along with zero.
    if (!(len > 0)) return false;
    const Vec3 unit = out * (1.0 / len);
    Vec3 centre;
    for (int i : idx) centre = centre + v[i];
    centre = centre * (1.0 / static_cast<double>(n));
    // Distances are measured from a plane through the mean of the corners, so the error of a
    // slightly bent face is spread over its points instead of being charged to one.
    for (int i : idx)
        if (std::fabs(dot(v[i] - centre, unit)) > PLANE_TOLERANCE) return false;
    // Seen from outside, the points go clockwise: every turn to the right,
    // and once round in all.
    const auto p = project(v, idx, out);
    // Right turns alone don't prove a simple outline: a five-pointed star turns right at each
    // corner but goes round twice, for a sum of 4 pi. A square gives four quarter turns, 2 pi, and
    // passes.
    double angle = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % n];
        const auto& c = p[(i + 2) % n];
        const double e1 = std::hypot(b[0] - a[0], b[1] - a[1]), e2 = std::hypot(c[0] - b[0], c[1] - b[1]);
        if (!(e1 > 0) || !(e2 > 0)) return false;
        const double t = turn(a, b, c);
        // Scaling by both edge lengths makes this a limit on the sine of the angle, independent of
        // the face's size. Corners in line with their neighbours pass, which merged faces often
        // have.
        if (t > 1e-9 * e1 * e2) return false;
        angle += std::atan2(-t, (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1]));
    }
    return std::fabs(angle - 2 * std::numbers::pi) < 1e-3;
}

// Ear clipping in the face's plane; triangles keep the face's winding.
std::vector<std::array<int, 3>> triangulate(const std::vector<Vec3>& v, const std::vector<int>& idx)
{
    std::vector<std::array<int, 3>> tris;
    const Vec3 out = newell(v, idx) * -1.0;
    // A loop without area has no plane to work in and yields no triangles.
    if (!(length(out) > 0)) return tris;
    const auto p = project(v, idx, out);
    // The ring holds positions in idx, which also index p; they become vertex numbers only when a
    // triangle is stored.
    std::vector<int> ring(idx.size());
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
    // Points on the border count as inside, so an ear is refused if another ring point lies on its
    // cut.
    auto inside = [&](int a, int b, int c, int q) {
        return turn(p[a], p[b], p[q]) <= 0 && turn(p[b], p[c], p[q]) <= 0 && turn(p[c], p[a], p[q]) <= 0;
    };
    size_t guard = 0;
    while (ring.size() > 3 && guard < 4 * idx.size() * idx.size()) {
        ++guard;
        bool clipped = false;
        // Each round cuts the first ear found and starts over, since a cut changes the corners
        // beside it. A convex pentagon takes two rounds, and the three points left form the last
        // triangle after the loop.
        for (size_t i = 0; i < ring.size(); ++i) {
            const int a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i], c = ring[(i + 1) % ring.size()];
            if (turn(p[a], p[b], p[c]) >= 0) continue;  // a reflex or flat corner is no ear
            bool ear = true;
            for (int q : ring)
                if (q != a && q != b && q != c && inside(a, b, c, q)) {
                    ear = false;
                    break;
                }
            if (!ear) continue;
            tris.push_back({idx[a], idx[b], idx[c]});
            ring.erase(ring.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) {  // no ear (a twisted outline): cut a fan from what is left
            for (size_t i = 1; i + 1 < ring.size(); ++i) tris.push_back({idx[ring[0]], idx[ring[i]], idx[ring[i + 1]]});
            return tris;
        }
    }
    if (ring.size() == 3) tris.push_back({idx[ring[0]], idx[ring[1]], idx[ring[2]]});
    return tris;
}

// Hash of a position by the bits of its coordinates.
struct PositionHash {
    size_t operator()(const std::array<double, 3>& p) const
    {
        // Equal keys must have equal bits here, but 0.0 and -0.0 compare equal with different
        // bits; join_vertices therefore turns -0.0 into 0.0 before the lookup. The shift brings
        // high bits down, because multiplication carries changes only upwards.
        uint64_t h = 1469598103934665603ull;
        for (double d : p) {
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
            h ^= h >> 29;
        }
        return static_cast<size_t>(h);
    }
};

// Directed: the start goes in the upper half and the end in the lower, so (1, 2) and (2, 1)
// differ. fix_winding passes the smaller index first to get an undirected key; merge_coplanar
// relies on the direction.
uint64_t edge_key(int a, int b) { return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b); }

}  // namespace

// Points outward for a face wound as the renderer wants it, with twice the face's area as its
// length.
Vec3 face_normal(const Part& part, const Face& f) { return newell(part.verts, f.idx) * -1.0; }

bool drawable(const Part& part, const Face& f) { return convex_planar(part.verts, f.idx); }

// Joins vertices with exactly equal coordinates and drops those no face uses; only the joined ones
// are counted. Points that are merely close stay apart unless round_vertices has first brought
// them together. Faces can end up with repeated indices, which drop_degenerate removes.
long join_vertices(Part& part)
{
    std::unordered_map<std::array<double, 3>, int, PositionHash> first;
    first.reserve(part.verts.size());
    std::vector<int> remap(part.verts.size());
    std::vector<Vec3> verts;
    std::vector<int64_t> keys;
    std::vector<char> used(part.verts.size(), 0);
    for (const Face& f : part.faces)
        for (int i : f.idx) used[i] = 1;
    long joined = 0;
    for (size_t i = 0; i < part.verts.size(); ++i) {
        if (!used[i]) continue;
        const Vec3 v = part.verts[i];
        const std::array<double, 3> key = {v.x == 0 ? 0.0 : v.x, v.y == 0 ? 0.0 : v.y, v.z == 0 ? 0.0 : v.z};
        auto [it, fresh] = first.try_emplace(key, static_cast<int>(verts.size()));
        if (fresh) {
            verts.push_back(v);
            keys.push_back(part.keys[i]);
        } else {
            ++joined;
            // The joined vertex keeps the smallest key, and so the earliest place in the order
            // below.
            keys[it->second] = std::min(keys[it->second], part.keys[i]);
        }
        remap[i] = it->second;
    }
    // Written in key order: the source's own vertex order where it has one.
    std::vector<int> order(verts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Stable, so vertices with equal keys stay in order of first use in part.verts.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    std::vector<int> place(verts.size());
    part.verts.resize(verts.size());
    part.keys.resize(verts.size());
    // Two maps chain here: remap goes from old to joined index, place from joined to sorted. For
    // vertices A, B, A with keys 5, 3, 4, A is joined with key 4 and B sorts first, so a face 0 1
    // 2 becomes 1 0 1.
    for (size_t k = 0; k < order.size(); ++k) {
        place[order[k]] = static_cast<int>(k);
        part.verts[k] = verts[order[k]];
        part.keys[k] = keys[order[k]];
    }
    for (Face& f : part.faces)
        for (int& i : f.idx) i = place[remap[i]];
    return joined;
}

long drop_degenerate(Part& part)
{
    long dropped = 0;
    std::vector<Face> kept;
    kept.reserve(part.faces.size());
    for (Face& f : part.faces) {
        const size_t original = f.idx.size();
        std::vector<int> idx;
        // Removes neighbouring repeats, also across the loop's end: 4 4 7 9 4 becomes 4 7 9. A
        // repeat that is not adjacent, as in 4 7 4 9, survives this and costs the face below.
        for (int i : f.idx)
            if (idx.empty() || idx.back() != i) idx.push_back(i);
        while (idx.size() > 1 && idx.back() == idx.front()) idx.pop_back();
        // Judged by the count before the clean-up: points and lines are kept as they are meant,
        // while a polygon shrunk to a line is dropped.
        if (original >= 3) {
            // Points met twice make a pinched outline: what remains after
            // removing the repeats decides.
            std::vector<int> sorted = idx;
            std::sort(sorted.begin(), sorted.end());
            const bool repeats = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
            // The limit applies to twice the area, and the negated comparison drops NaN as well.
            if (idx.size() < 3 || repeats || !(length(newell(part.verts, idx)) > 1e-12)) {
                ++dropped;
                continue;
            }
        }
        f.idx = std::move(idx);
        kept.push_back(std::move(f));
    }
    part.faces = std::move(kept);
    return dropped;
}

// Replaces faces the renderer's rules exclude by triangles of the same colour, in the same place
// in the list. The result counts the faces split, not the triangles made. A face without area
// gives no triangles and so disappears.
long split_undrawable(Part& part)
{
    long split = 0;
    std::vector<Face> out;
    out.reserve(part.faces.size());
    for (Face& f : part.faces) {
        if (f.idx.size() < 3 || convex_planar(part.verts, f.idx)) {
            out.push_back(std::move(f));
            continue;
        }
        ++split;
        for (const auto& t : triangulate(part.verts, f.idx)) out.push_back(Face{{t[0], t[1], t[2]}, f.color});
    }
    part.faces = std::move(out);
    return split;
}

long fix_winding(Part& part)
{
    // Walks each connected piece from a seed face, choosing for each neighbour whether it must be
    // turned to agree, and then decides for the piece as a whole which way is out. Neighbours are
    // recognised by vertex index, so equal points must have been joined before, or each face would
    // be a piece of its own.
    const size_t nf = part.faces.size();
    // Every side of every face (faces of fewer than 3 points have none), in
    // face order from first_side[f], sorted by the undirected edge it runs
    // along: the sides along one edge stand together, in face order.
    std::vector<int> first_side(nf + 1, 0);
    // Running totals: faces of 4, 2 and 3 points give 0, 4, 4, 7, so the line owns no sides and
    // the triangle owns 4 to 6.
    for (size_t fi = 0; fi < nf; ++fi) {
        const size_t n = part.faces[fi].idx.size();
        first_side[fi + 1] = first_side[fi] + (n < 3 ? 0 : static_cast<int>(n));
    }
    struct Side {
        uint64_t edge;
        int side;
    };
    std::vector<Side> by_edge(static_cast<size_t>(first_side[nf]));
    std::vector<int> face_of(by_edge.size());
    std::vector<char> upward(by_edge.size());
    for (size_t fi = 0; fi < nf; ++fi) {
        const auto& idx = part.faces[fi].idx;
        for (int s = first_side[fi]; s < first_side[fi + 1]; ++s) {
            const size_t k = static_cast<size_t>(s - first_side[fi]);
            const int a = idx[k], b = idx[(k + 1) % idx.size()];
            by_edge[static_cast<size_t>(s)] = {edge_key(std::min(a, b), std::max(a, b)), s};
            face_of[static_cast<size_t>(s)] = static_cast<int>(fi);
            upward[static_cast<size_t>(s)] = a < b;
        }
    }
    // The side number breaks ties, which makes the order, and with it the walk, repeatable.
    std::sort(by_edge.begin(), by_edge.end(),
              [](const Side& x, const Side& y) { return x.edge != y.edge ? x.edge < y.edge : x.side < y.side; });
    // For each side, the sides along its edge: where they start in by_edge
    // and how many there are.
    std::vector<int> along_at(by_edge.size()), along_count(by_edge.size());
    for (size_t i = 0; i < by_edge.size();) {
        size_t j = i;
        while (j < by_edge.size() && by_edge[j].edge == by_edge[i].edge) ++j;
        for (size_t k = i; k < j; ++k) {
            along_at[static_cast<size_t>(by_edge[k].side)] = static_cast<int>(i);
            along_count[static_cast<size_t>(by_edge[k].side)] = static_cast<int>(j - i);
        }
        i = j;
    }
    std::vector<int> turned(nf, 0);  // 0 unvisited, 1 kept, -1 turned
    long flips = 0;
    std::vector<int> component, queue;
    for (size_t seed = 0; seed < nf; ++seed) {
        if (turned[seed] || part.faces[seed].idx.size() < 3) continue;
        component.clear();
        queue.assign(1, static_cast<int>(seed));
        turned[seed] = 1;
        double border = 0;  // length of the edges only one face has
        while (!queue.empty()) {
            const int f = queue.back();
            queue.pop_back();
            component.push_back(f);
            const auto& idx = part.faces[f].idx;
            for (int s = first_side[f]; s < first_side[f + 1]; ++s) {
                const size_t k = static_cast<size_t>(s - first_side[f]);
                const int a = idx[k], b = idx[(k + 1) % idx.size()];
                const int count = along_count[static_cast<size_t>(s)];
                // An edge with one side is open and adds to the border; edges with three or more
                // sides neither add to it nor connect faces.
                if (count == 1) border += length(part.verts[b] - part.verts[a]);
                if (count != 2) continue;  // open or shared by more than two faces
                const int at = along_at[static_cast<size_t>(s)];
                const auto first = static_cast<size_t>(by_edge[static_cast<size_t>(at)].side);
                // If one face runs along the edge twice, both sides belong to it; g is then f
                // itself, already visited, and is skipped.
                const auto other = face_of[first] == f ? static_cast<size_t>(by_edge[static_cast<size_t>(at) + 1].side) : first;
                const int g = face_of[other];
                const bool g_up = upward[other];
                if (turned[g]) continue;
                // Neighbours run along a shared edge in opposite directions.
                const bool f_up = (a < b) == (turned[f] == 1);
                turned[g] = (g_up != f_up) ? 1 : -1;
                queue.push_back(g);
            }
        }
        // A closed piece (or one with only pinholes) faces outward: positive
        // volume. An open one keeps the winding of most of its area.
        Vec3 centre;
        long corners = 0;
        for (int f : component)
            for (int i : part.faces[f].idx) {
                centre = centre + part.verts[i];
                ++corners;
            }
        // The seed has at least three points, so corners is not zero.
        centre = centre * (1.0 / static_cast<double>(corners));
        double volume = 0, kept_area = 0, turned_area = 0;
        for (int f : component) {
            const Vec3 n = face_normal(part, part.faces[f]) * turned[f];
            // Each term is a face's height over the centre times twice its area, so a closed piece
            // sums to six times its volume: a cube of side 2 gives 6 * 1 * 8 = 48. Only the sign
            // is used. Measuring from the piece's own centre keeps small holes from mattering more
            // the farther it lies from the origin.
            volume += dot(part.verts[part.faces[f].idx[0]] - centre, n);
            (turned[f] == 1 ? kept_area : turned_area) += length(n) / 2;
        }
        // The root of the area gives a length to compare with, so the test doesn't depend on
        // scale. A cube of side 10 lacking one face has a border of 40 against a limit of about
        // 1.1 and counts as open.
        const bool closed = border <= 0.05 * std::sqrt(kept_area + turned_area);
        // A volume of exactly zero or equal areas leave the seed's winding in force.
        const bool reverse_all = closed ? volume < 0 : turned_area > kept_area;
        for (int f : component) {
            // If the whole piece is reversed, a face marked as turned is already right as stored,
            // and the kept ones are reversed instead.
            const bool reverse = (turned[f] == -1) != reverse_all;
            if (!reverse) continue;
            // Together with the rotation, 1 2 3 4 becomes 4 3 2 1 and then 1 4 3 2.
            std::reverse(part.faces[f].idx.begin(), part.faces[f].idx.end());
            // Keep the first point first, so that a face read back is the same.
            std::rotate(part.faces[f].idx.begin(), part.faces[f].idx.end() - 1, part.faces[f].idx.end());
            ++flips;
        }
    }
    return flips;
}

long merge_coplanar(Part& part)
{
    // Grows each face in turn by taking in neighbours while the union stays drawable. A neighbour
    // is the face that runs along the same edge the other way, so the winding must agree across
    // edges beforehand, and equal points must share an index.
    std::vector<Face>& faces = part.faces;
    std::vector<char> gone(faces.size(), 0);
    std::unordered_map<uint64_t, int> owner;  // directed edge -> face
    auto enter = [&](int f) {
        const auto& idx = faces[f].idx;
        for (size_t k = 0; k < idx.size(); ++k) owner[edge_key(idx[k], idx[(k + 1) % idx.size()])] = f;
    };
    auto leave = [&](int f) {
        const auto& idx = faces[f].idx;
        for (size_t k = 0; k < idx.size(); ++k) {
            auto it = owner.find(edge_key(idx[k], idx[(k + 1) % idx.size()]));
            // A later face with the same directed edge may have taken over the entry; then it is
            // not this face's to erase.
            if (it != owner.end() && it->second == f) owner.erase(it);
        }
    };
    for (size_t f = 0; f < faces.size(); ++f)
        if (faces[f].idx.size() >= 3) enter(static_cast<int>(f));
    // Normals may differ by up to one degree. The test below multiplies by both lengths instead of
    // dividing.
    const double parallel = std::cos(std::numbers::pi / 180);
    long merged = 0;
    for (size_t fi = 0; fi < faces.size(); ++fi) {
        if (gone[fi] || faces[fi].idx.size() < 3) continue;
        const int f = static_cast<int>(fi);
        bool grew = true;
        while (grew) {
            grew = false;
            const std::vector<int> loop = faces[f].idx;
            const Vec3 nf = face_normal(part, faces[f]);
            for (size_t k = 0; k < loop.size() && !grew; ++k) {
                const int a = loop[k], b = loop[(k + 1) % loop.size()];
                auto it = owner.find(edge_key(b, a));
                if (it == owner.end()) continue;
                const int g = it->second;
                if (g == f || gone[g] || faces[g].color != faces[f].color) continue;
                // The two ends of the shared edge occur in both faces but once in the union: two
                // triangles give 3 + 3 - 2 = 4 points.
                if (loop.size() + faces[g].idx.size() - 2 > static_cast<size_t>(MAX_POLY_POINTS)) continue;
                const Vec3 ng = face_normal(part, faces[g]);
                if (dot(nf, ng) < parallel * length(nf) * length(ng)) continue;
                // The union: f from b round to a, then g's points between a and b.
                std::vector<int> joined;
                // With f = 1 2 3 and g = 3 2 4 sharing the edge 2 to 3, a is 2 and b is 3: f
                // contributes 3 1 2, g adds 4, and the union is 3 1 2 4.
                for (size_t j = 0; j < loop.size(); ++j) joined.push_back(loop[(k + 1 + j) % loop.size()]);
                const auto& other = faces[g].idx;
                const size_t at = static_cast<size_t>(std::find(other.begin(), other.end(), a) - other.begin());
                for (size_t j = 1; j + 1 < other.size(); ++j) joined.push_back(other[(at + j) % other.size()]);
                std::vector<int> sorted = joined;
                std::sort(sorted.begin(), sorted.end());
                // Faces that share more than this one edge would leave a point in the loop twice.
                if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) continue;
                // Tests the whole union, so small bends accepted pair by pair cannot add up to a
                // face that leaves its plane.
                if (!convex_planar(part.verts, joined)) continue;
                // Both faces must leave while their old points are still in place, because the
                // edges to erase are read from them. After the merge the search restarts on the
                // new loop.
                leave(f);
                leave(g);
                faces[f].idx = std::move(joined);
                gone[g] = 1;
                enter(f);
                ++merged;
                grew = true;
            }
        }
    }
    std::vector<Face> kept;
    for (size_t f = 0; f < faces.size(); ++f)
        if (!gone[f]) kept.push_back(std::move(faces[f]));
    faces = std::move(kept);
    return merged;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. Only coordinates change, so points
// that now coincide keep separate indices until join_vertices runs, and faces may have lost their
// area or flatness.
void round_vertices(Part& part)
{
    for (Vec3& v : part.verts) v = {std::round(v.x), std::round(v.y), std::round(v.z)};
}

void simplify(Part& part, long target, std::string* method)
{
    // Triangles over vertices split by colour, so that colour borders are
    // seams the simplifier keeps.
    std::map<std::pair<int, uint16_t>, unsigned> split;
    std::vector<int> source;
    std::vector<uint16_t> color_of;
    std::vector<unsigned> indices;
    std::vector<Face> lines;
    // Returns the number of the vertex for this colour, making it on first use; source leads back
    // to the part's own vertex.
    auto vertex = [&](int v, uint16_t color) {
        auto [it, fresh] = split.try_emplace({v, color}, static_cast<unsigned>(source.size()));
        if (fresh) {
            source.push_back(v);
            color_of.push_back(color);
        }
        return it->second;
    };
    for (const Face& f : part.faces) {
        if (f.idx.size() < 3) {
            lines.push_back(f);
            continue;
        }
        for (const auto& t : triangulate(part.verts, f.idx))
            for (int i : t) indices.push_back(vertex(i, f.color));
    }
    const long tris = static_cast<long>(indices.size() / 3);
    // Lines are not simplified but count against the budget: a target of 100 with 10 lines leaves
    // 90 triangles.
    const long want = std::max(0L, target - static_cast<long>(lines.size()));
    // The count is in triangles, so ten quads weigh 20. A part that fits returns untouched, with
    // its polygons still whole.
    if (tris <= want) {
        *method = "none";
        return;
    }
    // The library works on floats, but its result is only indices, so the part's double
    // coordinates lose nothing.
    std::vector<float> positions(3 * source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const Vec3 v = part.verts[source[i]];
        positions[3 * i] = static_cast<float>(v.x);
        positions[3 * i + 1] = static_cast<float>(v.y);
        positions[3 * i + 2] = static_cast<float>(v.z);
    }
    std::vector<unsigned> out(indices.size());
    const size_t wanted_indices = static_cast<size_t>(want) * 3;
    // An error limit of 1.0 is relative to the mesh's extent, which in effect lets the index count
    // decide when to stop.
    size_t n = meshopt_simplify(out.data(), indices.data(), indices.size(), positions.data(), source.size(),
                                3 * sizeof(float), wanted_indices, 1.0f, 0, nullptr);
    *method = "edge collapse";
    if (n > wanted_indices) {
        // Borders and seams stopped edge collapse short of the budget.
        n = meshopt_simplifySloppy(out.data(), indices.data(), indices.size(), positions.data(), source.size(),
                                   3 * sizeof(float), wanted_indices, 1.0f, nullptr);
        *method = "vertex clustering";
    }
    if (n > wanted_indices) n = wanted_indices;  // the budget holds whatever the clustering did
    std::vector<Face> faces;
    faces.reserve(n / 3 + lines.size());
    // Maps the split vertices back to the part's own. The first corner gives the colour; after
    // clustering, the corners of one triangle may differ in it. Vertices no longer used stay in
    // part.verts.
    for (size_t i = 0; i + 2 < n; i += 3)
        faces.push_back(Face{{source[out[i]], source[out[i + 1]], source[out[i + 2]]}, color_of[out[i]]});
    for (Face& l : lines) faces.push_back(std::move(l));
    part.faces = std::move(faces);
}

}  // namespace plgconv
