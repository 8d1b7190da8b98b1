// The segment hierarchy.
#include "demo/world/segment.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The caller owns the copy and frees it with std::free. Null comes back both for a null s and when
// memory runs out, so callers treat a failed copy as no string.
char* copy_string(const char* s)
{
    if (!s) return nullptr;
    const size_t n = std::strlen(s) + 1;
    char* c = static_cast<char*>(std::malloc(n));
    if (c) std::memcpy(c, s, n);
    return c;
}

// Compares without regard to case. The loop stops at the end of the shorter string, so the last
// test is true only when both ended together: "Arm" and "ARMS" leave '\0' against 'S' and differ.
bool same_name(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Clamps one value with the limit pair at index k (min) and k + 1 (max).
int32_t clamp_limit(const LIMITS* l, int k, int32_t v)
{
    // The maximum is applied last, so it wins when the pair is crossed: with min 10 and max 5, a 7
    // becomes 10 and then 5.
    if ((l->mask & (1u << k)) && v < l->value[k]) v = l->value[k];
    if ((l->mask & (1u << (k + 1))) && v > l->value[k + 1]) v = l->value[k + 1];
    return v;
}

}  // namespace

SEGMENT* new_seg(SEGMENT* parent)
{
    // Zeroed memory is what makes the links, object, name and limits start as null and the
    // position and angles as 0.
    SEGMENT* s = static_cast<SEGMENT*>(std::calloc(1, sizeof(SEGMENT)));
    if (!s) return nullptr;
    s->flags = SEG_NEEDS_UPDATE;
    if (parent) {
        s->parent = parent;
        // Children are prepended, so walks along sibling meet the newest child first.
        s->sibling = parent->child;
        parent->child = s;
    }
    return s;
}

void seg_setrep(SEGMENT* s, OBJECT* obj)
{
    // The previous object is not released here. The flag makes the next update place the new
    // object.
    s->rep = obj;
    s->flags |= SEG_NEEDS_UPDATE;
}

OBJECT* seg_getrep(const SEGMENT* s) { return s->rep; }

void seg_setname(SEGMENT* s, const char* name)
{
    std::free(s->name);
    s->name = copy_string(name);
}

const char* seg_getname(const SEGMENT* s) { return s->name; }

void seg_getposition(const SEGMENT* s, int32_t* x, int32_t* y, int32_t* z, int32_t* rx, int32_t* ry, int32_t* rz)
{
    *x = s->x;
    *y = s->y;
    *z = s->z;
    *rx = s->rx;
    *ry = s->ry;
    *rz = s->rz;
}

SEGMENT* parent_segment(const SEGMENT* s) { return s->parent; }
SEGMENT* child_segment(const SEGMENT* s) { return s->child; }
SEGMENT* sibling_segment(const SEGMENT* s) { return s->sibling; }

SEGMENT* find_root_segment(SEGMENT* s)
{
    while (s->parent) s = s->parent;
    return s;
}

MATRIX& get_seg_matrix(SEGMENT* s) { return s->world_matrix; }

SEGMENT* find_segment_by_name(SEGMENT* s, const char* name)
{
    if (!s || !name) return nullptr;
    // A segment is tested before its children, depth first, so of several equal names the first
    // one met is returned. Unnamed segments are passed over but their children are still searched.
    if (s->name && same_name(s->name, name)) return s;
    for (SEGMENT* c = s->child; c; c = c->sibling)
        if (SEGMENT* found = find_segment_by_name(c, name)) return found;
    return nullptr;
}

void seg_set_load_info(SEGMENT* s, const char* file, float sx, float sy, float sz, int32_t shx, int32_t shy,
                       int32_t shz)
{
    std::free(s->load_file);
    s->load_file = copy_string(file);
    s->load_scale_x = sx;
    s->load_scale_y = sy;
    s->load_scale_z = sz;
    s->load_shift_x = shx;
    s->load_shift_y = shy;
    s->load_shift_z = shz;
}

const char* seg_get_load_info(const SEGMENT* s, float* sx, float* sy, float* sz, int32_t* shx, int32_t* shy,
                              int32_t* shz)
{
    *sx = s->load_scale_x;
    *sy = s->load_scale_y;
    *sz = s->load_scale_z;
    *shx = s->load_shift_x;
    *shy = s->load_shift_y;
    *shz = s->load_shift_z;
    return s->load_file;
}

unsigned get_seg_limits(const SEGMENT* s, int32_t values[LIM_COUNT])
{
    if (!s->limits) return 0;
    // Values whose mask bit is clear are copied too, so callers must check the mask before using
    // one.
    for (int k = 0; k < LIM_COUNT; ++k) values[k] = s->limits->value[k];
    return s->limits->mask;
}

unsigned set_seg_limits(SEGMENT* s, const int32_t values[LIM_COUNT], unsigned bits)
{
    if (!s->limits) {
        s->limits = static_cast<LIMITS*>(std::calloc(1, sizeof(LIMITS)));
        if (!s->limits) return 0;
    }
    LIMITS* l = s->limits;
    // Keeps the twelve bits that have a value: 0x1002 becomes 0x0002, and a mask of 0x0001 then
    // grows to 0x0003. The current position and angles are not clamped until the next move or
    // turn.
    bits &= 0x0FFF;
    l->mask = static_cast<uint16_t>(l->mask | bits);
    for (int k = 0; k < LIM_COUNT; ++k)
        if (bits & (1u << k)) l->value[k] = values[k];
    return l->mask;
}

void abs_move_segment(SEGMENT* s, int32_t x, int32_t y, int32_t z)
{
    if (const LIMITS* l = s->limits) {
        x = clamp_limit(l, LIM_MINX, x);
        y = clamp_limit(l, LIM_MINY, y);
        z = clamp_limit(l, LIM_MINZ, z);
    }
    s->x = x;
    s->y = y;
    s->z = z;
    s->flags |= SEG_NEEDS_UPDATE;
}

void rel_move_segment(SEGMENT* s, int32_t dx, int32_t dy, int32_t dz)
{
    // The limits apply to the sum, not to the step: at x 90 with a maximum of 100, a dx of 30 ends
    // at 100.
    abs_move_segment(s, wrap_add(s->x, dx), wrap_add(s->y, dy), wrap_add(s->z, dz));
}

void abs_rot_segment(SEGMENT* s, int32_t rx, int32_t ry, int32_t rz)
{
    if (const LIMITS* l = s->limits) {
        rx = clamp_limit(l, LIM_MINRX, rx);
        ry = clamp_limit(l, LIM_MINRY, ry);
        rz = clamp_limit(l, LIM_MINRZ, rz);
    }
    s->rx = rx;
    s->ry = ry;
    s->rz = rz;
    s->flags |= SEG_NEEDS_UPDATE;
}

void rel_rot_segment(SEGMENT* s, int32_t drx, int32_t dry, int32_t drz)
{
    abs_rot_segment(s, wrap_add(s->rx, drx), wrap_add(s->ry, dry), wrap_add(s->rz, drz));
}

// Uses the parent's world matrix as it stands, so the ancestors must be up to date first.
void full_update_segment(SEGMENT* s)
{
    make_matrix(s->world_matrix, s->rx, s->ry, s->rz, s->x, s->y, s->z);
    s->flags &= static_cast<uint16_t>(~SEG_NEEDS_UPDATE);
    if (SEGMENT* p = s->parent) {
        matrix_mult(p->world_matrix, s->world_matrix, s->world_matrix);
        // The segment's own position, in row 3, is carried through the parent's matrix to give its
        // world position.
        matrix_point(p->world_matrix, &s->world_matrix[3][0], &s->world_matrix[3][1], &s->world_matrix[3][2]);
    }
    if (s->rep) apply_matrix(s->rep, s->world_matrix);
    // Children are redone whatever their flags say, since their matrices build on the one just
    // changed.
    for (SEGMENT* c = s->child; c; c = c->sibling) full_update_segment(c);
}

void update_segment(SEGMENT* s)
{
    // A full update covers the whole subtree, so the descent ends at a flagged segment. Below an
    // unflagged one, children may still be flagged.
    if (s->flags & SEG_NEEDS_UPDATE) {
        full_update_segment(s);
        return;
    }
    for (SEGMENT* c = s->child; c; c = c->sibling) update_segment(c);
}

void detach_segment(SEGMENT* s)
{
    SEGMENT* p = s->parent;
    if (!p) return;
    // Turns the position into world coordinates, which a root's position is. It needs the parent's
    // matrix from the last update and must run before the link is cut.
    matrix_point(p->world_matrix, &s->x, &s->y, &s->z);
    if (p->child == s) {
        p->child = s->sibling;
    } else {
        for (SEGMENT* c = p->child; c; c = c->sibling)
            if (c->sibling == s) {
                c->sibling = s->sibling;
                break;
            }
    }
    s->parent = nullptr;
    s->sibling = nullptr;
    s->flags |= SEG_NEEDS_UPDATE;
}

void attach_segment(SEGMENT* s, SEGMENT* new_parent)
{
    // A segment cannot become a child of itself or of its own descendant:
    // the tree would turn into a loop.
    for (SEGMENT* a = new_parent; a; a = a->parent)
        if (a == s) return;
    // After this s is a root with its position in world coordinates, which the inverse matrix
    // below then brings into new_parent's frame. new_parent must not be null.
    if (s->parent) detach_segment(s);
    s->parent = new_parent;
    s->sibling = new_parent->child;
    new_parent->child = s;
    MATRIX inv;
    inverse_matrix(new_parent->world_matrix, inv);
    matrix_point(inv, &s->x, &s->y, &s->z);
    s->rx = s->ry = s->rz = 0;
    s->flags &= static_cast<uint16_t>(~SEG_NEEDS_UPDATE);
    // The flag on the parent is enough: its full update recomputes s as well, although the flag of
    // s was just cleared.
    new_parent->flags |= SEG_NEEDS_UPDATE;
}

SEGMENT* copy_segment(const SEGMENT* s, int32_t dx, int32_t dy, int32_t dz, SEG_COPY_FN copy)
{
    SEGMENT* n = new_seg(nullptr);
    if (!n) return nullptr;
    // The callback receives the new segment before its position, name and children are filled in.
    // Without a callback the copy carries no object.
    if (copy && s->rep) n->rep = copy(s->rep, n);
    n->x = wrap_add(s->x, dx);
    n->y = wrap_add(s->y, dy);
    n->z = wrap_add(s->z, dz);
    if (s->name) {
        // The sizeof counts the prefix and the terminating NUL, 9 in all, so "arm" needs 12 bytes.
        const size_t size = std::strlen(s->name) + sizeof("copy of ");
        if (char* name = static_cast<char*>(std::malloc(size))) {
            std::snprintf(name, size, "copy of %s", s->name);
            n->name = name;
        }
    }
    for (const SEGMENT* k = s->child; k; k = k->sibling) {
        // Child positions are relative to the copied parent, so only the top segment gets the
        // offset.
        SEGMENT* c = copy_segment(k, 0, 0, 0, copy);
        // A child that cannot be allocated is left out with its subtree, and the rest is still
        // copied.
        if (!c) continue;
        c->parent = n;
        c->sibling = n->child;
        n->child = c;
    }
    return n;
}

void delete_segment(SEGMENT* s, SEG_DELETE_FN del)
{
    // Unlinks s first so that its parent's child list never points at freed memory.
    detach_segment(s);
    for (SEGMENT* c = s->child; c;) {
        // Read before the call, because deleting c frees the link to the next child.
        SEGMENT* next = c->sibling;
        delete_segment(c, del);
        c = next;
    }
    std::free(s->limits);
    // Without del the carried objects are left alone, and the caller remains responsible for them.
    if (del && s->rep) del(s->rep);
    std::free(s->load_file);
    std::free(s->name);
    std::free(s);
}
