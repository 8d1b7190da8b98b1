// The renderer's costs on the emulated VGA: one render call and one whole
// frame (backdrop, render, pool, flip) for the sample world in the viewer's
// start view, a stress scene of 1500 small lit squares and one of 200 large
// squares.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_state.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/pipeline.h"
#include "demo/render/render.h"
#include "demo/world/plg.h"
#include "tests/scenes/render_scenes.h"

namespace {

using namespace viewer;

VIEW start_view() { return scenes::start_view(vs.views.default_view); }

// Built on the first call and kept for the rest of the run, so the render and the frame benchmark
// of a scene draw the same list and its building falls outside the timed loops.
OBJLIST* sample_world()
{
    static OBJLIST* list = scenes::sample_world();
    return list;
}

OBJLIST* small_squares()
{
    static OBJLIST* list = scenes::small_squares();
    return list;
}

OBJLIST* large_squares()
{
    static OBJLIST* list = scenes::large_squares();
    return list;
}

// Call after the timed loop, when the iteration count is final. The rates are totals that the
// library divides by the measured time: 1000 passes of 1500 polygons in 2 s give 500 frames/s and
// 750000 polygons/s.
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
    if (!scenes::renderer_ready()) return state.SkipWithError("no graphics mode");
    const VIEW v = start_view();
    // Set once, since the loop only renders and flips no page.
    set_drawpage(1);
    for (auto _ : state) render(list, &v);
    // npols holds what the last render call left for drawing, not the size of the scene; list and
    // view stay the same in every pass, so that count stands for them all.
    count(state, npols);
}

// A whole frame as the viewer draws it.
void frame_bench(benchmark::State& state, OBJLIST* list)
{
    if (!scenes::renderer_ready()) return state.SkipWithError("no graphics mode");
    // refresh_display takes no arguments, so the scene reaches it through vs. These settings stay
    // in place afterwards, and each frame benchmark sets them anew.
    vs.views.main_view = start_view();
    vs.views.current_view = &vs.views.main_view;
    vs.views.world_list = list;
    vs.frame.review = 0;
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
