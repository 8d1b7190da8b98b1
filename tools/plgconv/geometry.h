// Clean-up of a part's polygons: joined vertices, degenerate faces dropped,
// faces the renderer cannot draw split, windings made consistent and
// outward, coplanar neighbours merged, and simplification to a budget.
#pragma once

#include <string>

#include "tools/plgconv/model.h"

namespace plgconv {

// The outward normal of a face (not unit length: its length is twice the
// area). Front faces list their points clockwise seen from outside.
Vec3 face_normal(const Part& part, const Face& f);
// Whether a face with three or more points is planar and convex within the
// rounding of world units, and has at most MAX_POLY_POINTS points.
bool drawable(const Part& part, const Face& f);

// Joins vertices at identical positions (the smaller key stays) and drops
// vertices no face uses. Returns how many vertices were joined.
long join_vertices(Part& part);
// Drops repeated points and faces of three or more points that enclose no
// area. Returns how many faces were dropped.
long drop_degenerate(Part& part);
// Splits faces that are not drawable into triangles. Returns how many faces
// were split.
long split_undrawable(Part& part);
// Makes neighbouring faces agree in winding, and turns each closed piece
// outward; an open piece keeps the winding most of its area had. Returns
// how many faces were turned.
long fix_winding(Part& part);
// Merges adjacent faces of one colour that lie in one plane into convex
// polygons of at most MAX_POLY_POINTS points. Returns how many faces went.
long merge_coplanar(Part& part);
// Rounds the vertices to whole world units.
void round_vertices(Part& part);
// Simplifies the part's faces (as triangles) to at most `target` faces by
// edge collapse, keeping colour borders; falls back to clustering when edge
// collapse cannot get there. Lines and points stay. `method` names what ran.
void simplify(Part& part, long target, std::string* method);

}  // namespace plgconv
