// The converter's own model: parts with a rigid placement and polygon faces
// carrying colour words, between a mesh file and PLG objects or figures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plgconv {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A 3x3 matrix applied to column vectors: p' = m p.
using Mat3 = std::array<std::array<double, 3>, 3>;
constexpr Mat3 IDENTITY3 = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
Vec3 rotate(const Mat3& m, Vec3 v);
Mat3 multiply(const Mat3& a, const Mat3& b);
Mat3 transpose(const Mat3& m);

// A polygon: its vertex indices in order (front faces as the renderer keeps
// them), and its colour word. One or two indices make a point or a line.
struct Face {
    std::vector<int> idx;
    uint16_t color = 0;
};

struct Part {
    std::string name;
    int parent = -1;       // index of the parent part, -1 for a root
    Mat3 rot = IDENTITY3;  // placement in the world: world = rot * v + pos
    Vec3 pos;
    std::vector<Vec3> verts;    // in the part's own frame, world units
    std::vector<int64_t> keys;  // the order vertices are written in (smallest first)
    std::vector<Face> faces;
};

struct Model {
    std::vector<Part> parts;  // parents come before their children
};

// What a conversion did, for the user.
struct Report {
    std::string input_kind;  // "3 meshes", "1 object", ...
    long in_faces = 0, in_vertices = 0;
    long joined = 0, degenerate = 0, flipped = 0, split = 0, merged = 0;
    long simplified_from = 0, simplified_to = 0;
    std::string simplify_method;
    long out_parts = 0, out_polygons = 0, out_vertices = 0;
    std::vector<std::string> notes;  // limits hit, textures not read, ...
};

// The renderer's convex polygons stay within this many points, so that a
// clipped outline never overflows its 20-entry buffer.
constexpr int MAX_POLY_POINTS = 16;
// Coordinates a PLG reader takes back exactly (its numbers are 32-bit floats).
constexpr double MAX_COORD = 16777216.0;
// Polygons demo draws in one frame at most.
constexpr int FRAME_POLYGONS = 1500;

}  // namespace plgconv
