// Scenes shared by the renderer's benchmarks and the tests that pin its
// output: the house and its column, the village, 1500 small lit squares and
// 200 large ones, and the viewer's start view.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo/render/pipeline.h"
#include "demo/render/render.h"
#include "demo/world/3dsupp.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "demo/world/segment.h"

namespace scenes {

// The viewer's view record as it starts: eye at (0, 0, -1000) looking along
// +z, zoom 9, the full window, its light; screen factors not yet derived.
inline VIEW viewer_base_view()
{
    VIEW v{};
    v.eye_z = -1000;
    v.zoom = 9 << 16;
    v.light_x = 1000;
    v.light_y = 15000;
    v.light_z = -5000;
    v.right = 319;
    v.bottom = 200;
    v.hither = 1;
    v.yon = 100000;
    v.aspect = 0xCCCC;
    return v;
}

// The renderer set up and the display in its graphics mode, once for the
// process (headless unless a video setting says otherwise); false when the
// mode could not be set.
inline bool renderer_ready()
{
    static const bool ok = [] {
        setenv("DESKVR_VIDEO", "headless", 0);
        setup_render();
        return enter_graphics() == 0;
    }();
    return ok;
}

// The viewer's view after start-up: the orbit at distance 7000.
inline VIEW start_view(const VIEW& base)
{
    VIEW v = base;
    v.eye_z = -7000;
    compute_view_factors(&v);
    return v;
}

// The PLG reader's settings as it starts (no offset, scale 1, sorting mode
// 0, no colour map), whatever a figure read before left behind, so that a
// scene never depends on the one drawn before it.
inline void plg_reader_start_settings()
{
    set_loadplg_offset(0, 0, 0);
    set_loadplg_scale(1.0f, 1.0f, 1.0f);
    set_loadplg_depthsort(0);
    set_loadplg_colormap(nullptr, 0);
}

// The PLG files' objects added to the list, each read from the reader's start
// settings; false when one cannot be read.
inline bool add_plg_files(OBJLIST* list, std::initializer_list<const char*> names)
{
    bool ok = true;
    for (const char* name : names) {
        const std::string path = std::string(DESKVR_SOURCE_DIR) + "/worlds/" + name;
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f) {
            ok = false;
            continue;
        }
        plg_reader_start_settings();
        while (OBJECT* o = load_plg(f)) add_to_objlist(list, o);
        std::fclose(f);
    }
    return ok;
}

// The house and its column.
inline OBJLIST* sample_world()
{
    OBJLIST* l = new_objlist();
    add_plg_files(l, {"house.plg", "column.plg"});
    return l;
}

// The objects of a figure file of the worlds folder, its segments placed
// (and kept for the process), read from the reader's start settings.
inline OBJLIST* figure_world(const char* name)
{
    OBJLIST* l = new_objlist();
    // The segments' matrices are made with the renderer's sine table.
    setup_render();
    // The figure names its PLG files relative to its own folder.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(std::string(DESKVR_SOURCE_DIR) + "/worlds");
    if (std::FILE* f = std::fopen(name, "r")) {
        plg_reader_start_settings();
        set_readseg_objlist(l);
        set_readseg_seglist(nullptr, 0);
        if (SEGMENT* root = readseg(f, nullptr)) update_segment(root);
        std::fclose(f);
    }
    std::filesystem::current_path(old);
    return l;
}

// The sample world of the figure files: a pane, a pyramid, a ball, a cube
// and a column.
inline OBJLIST* village() { return figure_world("village.fig"); }

// A grid of cols x rows squares facing the start view's eye, xp by yp world
// units each, sharing their corners, tilted so that their depths spread over
// 0..400, cosine-lit in all fifteen hues.
inline OBJLIST* grid(int cols, int rows, int xp, int yp)
{
    OBJLIST* l = new_objlist();
    OBJECT* o = new_obj((cols + 1) * (rows + 1), cols * rows, "grid");
    set_object_sorting(o, 0);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) add_vertex(o, (c - cols / 2) * xp, (rows / 2 - r) * yp, 5 * c + 5 * r);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int n = r * cols + c, v = r * (cols + 1) + c;
            POLYGON* p = add_poly(o, static_cast<unsigned>(0x10C0 | ((n % 15 + 1) << 8)), 4);
            for (const int k : {v + cols + 1, v + cols + 2, v + 1, v}) add_point(o, p, k);
        }
    compute_obj(o);
    add_to_objlist(l, o);
    return l;
}

// cols x rows separate squares of `size` world units at pitches of xp and
// yp, overlapping, at depths spread over 0..400, in all hues; surface is
// the colour word's surface bits (0x1000 cosine-lit, 0x2000 metal, 0x3000
// glass).
inline OBJLIST* squares(int cols, int rows, int size, int xp, int yp, int surface = 0x1000)
{
    OBJLIST* l = new_objlist();
    OBJECT* o = new_obj(4 * cols * rows, cols * rows, "squares");
    set_object_sorting(o, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int n = r * cols + c;
            const int x = (c - cols / 2) * xp - size / 2, y = (rows / 2 - r) * yp - size / 2, z = (n * 37) % 401;
            add_vertex(o, x, y, z);
            add_vertex(o, x + size, y, z);
            add_vertex(o, x + size, y + size, z);
            add_vertex(o, x, y + size, z);
            POLYGON* p = add_poly(o, static_cast<unsigned>(surface | 0xC0 | ((n % 15 + 1) << 8)), 4);
            for (int k = 0; k < 4; ++k) add_point(o, p, 4 * n + k);
        }
    compute_obj(o);
    add_to_objlist(l, o);
    return l;
}

// 50 x 30 squares of about 6 x 6 pixels filling the window.
inline OBJLIST* small_squares() { return grid(50, 30, 31, 40); }

// 20 x 10 squares of about 46 x 37 pixels, overlapping.
inline OBJLIST* large_squares(int surface = 0x1000) { return squares(20, 10, 232, 75, 120, surface); }

}  // namespace scenes
