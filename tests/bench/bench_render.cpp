// The renderer's costs on the emulated VGA: one render call and one whole
// frame (backdrop, render, pool, flip) for the sample world in the viewer's
// start view, a stress scene of 1500 small lit squares and one of 200 large
// squares.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo/app/viewer.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/pipeline.h"
#include "demo/render/render.h"
#include "demo/world/plg.h"

namespace {

bool ready()
{
    static const bool ok = [] {
        setenv("DESKVR_VIDEO", "headless", 0);
        setup_render();
        return enter_graphics() == 0;
    }();
    return ok;
}

// The viewer's view after start-up: the orbit at distance 7000.
VIEW start_view()
{
    VIEW v = default_view;
    v.eye_z = -7000;
    compute_view_factors(&v);
    return v;
}

OBJLIST* sample_world()
{
    static OBJLIST* list = [] {
        OBJLIST* l = new_objlist();
        for (const char* name : {"house.plg", "column.plg"}) {
            const std::string path = std::string(DESKVR_SOURCE_DIR) + "/worlds/" + name;
            std::FILE* f = std::fopen(path.c_str(), "r");
            if (!f) continue;
            while (OBJECT* o = load_plg(f)) add_to_objlist(l, o);
            std::fclose(f);
        }
        return l;
    }();
    return list;
}

// A grid of cols x rows squares facing the start view's eye, xp by yp world
// units each, sharing their corners, tilted so that their depths spread over
// 0..400, cosine-lit in all fifteen hues.
OBJLIST* grid(int cols, int rows, int xp, int yp)
{
    OBJLIST* l = new_objlist();
    OBJECT* o = new_obj((cols + 1) * (rows + 1), cols * rows, "grid");
    set_object_sorting(o, 0);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) add_vertex(o, (c - cols / 2) * xp, (rows / 2 - r) * yp, 5 * c + 5 * r);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int n = r * cols + c, v = r * (cols + 1) + c;
            POLYGON* p = add_poly(o, 0x10C0 | ((n % 15 + 1) << 8), 4);
            for (const int k : {v + cols + 1, v + cols + 2, v + 1, v}) add_point(o, p, k);
        }
    compute_obj(o);
    add_to_objlist(l, o);
    return l;
}

// cols x rows separate squares of `size` world units at pitches of xp and
// yp, overlapping, at depths spread over 0..400, cosine-lit in all hues.
OBJLIST* squares(int cols, int rows, int size, int xp, int yp)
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
            POLYGON* p = add_poly(o, 0x10C0 | ((n % 15 + 1) << 8), 4);
            for (int k = 0; k < 4; ++k) add_point(o, p, 4 * n + k);
        }
    compute_obj(o);
    add_to_objlist(l, o);
    return l;
}

OBJLIST* small_squares()
{
    // 50 x 30 squares of about 6 x 6 pixels filling the window.
    static OBJLIST* list = grid(50, 30, 31, 40);
    return list;
}

OBJLIST* large_squares()
{
    // 20 x 10 squares of about 46 x 37 pixels, overlapping.
    static OBJLIST* list = squares(20, 10, 232, 75, 120);
    return list;
}

void count(benchmark::State& state, int polygons)
{
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["polygons/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * polygons, benchmark::Counter::kIsRate);
    state.counters["polygons"] = polygons;
}

void render_bench(benchmark::State& state, OBJLIST* list)
{
    if (!ready()) return state.SkipWithError("no graphics mode");
    const VIEW v = start_view();
    set_drawpage(1);
    for (auto _ : state) render(list, &v);
    count(state, npols);
}

// A whole frame as the viewer draws it.
void frame_bench(benchmark::State& state, OBJLIST* list)
{
    if (!ready()) return state.SkipWithError("no graphics mode");
    main_view = start_view();
    current_view = &main_view;
    world_list = list;
    review = 0;
    for (auto _ : state) refresh_display();
    count(state, npols);
}

void BM_render_sample_world(benchmark::State& s) { render_bench(s, sample_world()); }
void BM_frame_sample_world(benchmark::State& s) { frame_bench(s, sample_world()); }
void BM_render_1500_small_squares(benchmark::State& s) { render_bench(s, small_squares()); }
void BM_frame_1500_small_squares(benchmark::State& s) { frame_bench(s, small_squares()); }
void BM_render_200_large_squares(benchmark::State& s) { render_bench(s, large_squares()); }
void BM_frame_200_large_squares(benchmark::State& s) { frame_bench(s, large_squares()); }

}  // namespace

BENCHMARK(BM_render_sample_world);
BENCHMARK(BM_frame_sample_world);
BENCHMARK(BM_render_1500_small_squares);
BENCHMARK(BM_frame_1500_small_squares);
BENCHMARK(BM_render_200_large_squares);
BENCHMARK(BM_frame_200_large_squares);
