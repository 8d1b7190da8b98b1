// Fuzz target: the PLG reader, with a save-and-reload check of every object
// it accepts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/world/plg.h"

namespace {

// Saving and reloading gives the same object (coordinates that a float keeps).
void check_round_trip(const OBJECT* a)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    save_plg(a, out);
    // Closing the stream flushes it and makes `text` and `size` final, so the buffer can be
    // reopened for reading only after this.
    std::fclose(out);
    std::FILE* in = fmemopen(text, size, "r");
    OBJECT* b = load_plg(in);
    std::fclose(in);
    if (!b || std::strcmp(a->name, b->name) != 0 || a->nverts != b->nverts || a->npolys != b->npolys) std::abort();
    for (int i = 0; i < a->nverts; ++i) {
        const VERTEX &u = a->verts[i], &v = b->verts[i];
        // A float holds each integer below 2^24 = 16777216 in size exactly; 16777217 would round
        // to 16777216, so vertices with larger coordinates are not compared.
        const bool exact = u.x > -(1 << 24) && u.x < (1 << 24) && u.y > -(1 << 24) && u.y < (1 << 24) &&
                           u.z > -(1 << 24) && u.z < (1 << 24);
        if (exact && (u.x != v.x || u.y != v.y || u.z != v.z)) std::abort();
    }
    for (int i = 0; i < a->npolys; ++i) {
        const POLYGON &p = a->polys[i], &q = b->polys[i];
        // Bit 15 of the colour word is not expected to survive saving: 0x8001 must come back as
        // 0x0001.
        if ((p.color & 0x7FFF) != q.color || p.npoints != q.npoints) std::abort();
        // Each object has its own vertex array, so points are compared as indexes, not addresses.
        for (int k = 0; k < p.npoints; ++k)
            if (p.points[k] - a->verts != q.points[k] - b->verts) std::abort();
    }
    delete_obj(b);
    std::free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static uint16_t map[4] = {0x1F0A, 0x2E80, 0x3A40, 0x0005};
    // These settings outlive a call, and the second pass below changes them; the round trip needs
    // zero offset, unit scale and no map.
    set_loadplg_offset(0, 0, 0);
    set_loadplg_scale(1.0f, 1.0f, 1.0f);
    set_loadplg_depthsort(0);
    set_loadplg_colormap(nullptr, 0);
    std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 0;
    while (OBJECT* obj = load_plg(in)) {
        check_round_trip(obj);
        delete_obj(obj);
    }
    std::fclose(in);
    // Once more with a colour map, a scale and an offset in force.
    set_loadplg_colormap(map, 4);
    set_loadplg_scale(2.5f, -1.0f, 1e-3f);
    // This pass compares nothing; loading and freeing must merely survive extreme values.
    set_loadplg_offset(INT32_MAX, -5, 7);
    in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 0;
    while (OBJECT* obj = load_plg(in)) delete_obj(obj);
    std::fclose(in);
    return 0;
}
