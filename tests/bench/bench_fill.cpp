// The solid fillers and the VGA's store path alone: the polygons of one
// rendered frame (sample world, 1500 small squares, 200 large ones), kept as
// the screen points and colours the display gets, filled again into the
// draw page each iteration, as the frame fills them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "demo/app/viewer_state.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/pipeline.h"
#include "demo/render/render.h"
#include "tests/scenes/render_scenes.h"

namespace {

using namespace viewer;

struct Poly {
    int count;
    int color;
    int points[2 * MAX_SUBMIT_POINTS];
};

// The frame's polygons as the display is handed them (start view, not
// mirrored), far to near.
std::vector<Poly> frame_polygons(OBJLIST* list)
{
    const VIEW v = scenes::start_view(vs.views.default_view);
    set_drawpage(1);
    render(list, &v);
    std::vector<Poly> polys;
    for (int i = 0; i < npols; ++i) {
        const DPOLY* d = static_cast<const DPOLY*>(vispolys[i].ptr);
        if (d->count < 3 || d->count > MAX_SUBMIT_POINTS) continue;
        Poly p{d->count, d->color, {}};
        TVERTEX* const* t = dpoly_points(d);
        for (int k = 0; k < d->count; ++k) {
            p.points[2 * k] = static_cast<int16_t>((t[k]->sx + 2) >> 2);
            p.points[2 * k + 1] = static_cast<int16_t>((t[k]->sy + 2) >> 2);
        }
        polys.push_back(p);
    }
    return polys;
}

void fill_bench(benchmark::State& state, OBJLIST* list)
{
    if (!scenes::renderer_ready()) return state.SkipWithError("no graphics mode");
    const std::vector<Poly> polys = frame_polygons(list);
    set_drawpage(1);
    for (auto _ : state) {
        setup_hdwe(0);
        for (const Poly& p : polys) ptpoly(p.count, p.points, p.color);
        reset_hdwe();
    }
    state.counters["polygons"] = static_cast<double>(polys.size());
    state.counters["ns_per_polygon"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(polys.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_fill_sample_world(benchmark::State& s)
{
    static OBJLIST* list = scenes::sample_world();
    fill_bench(s, list);
}
void BM_fill_1500_small_squares(benchmark::State& s)
{
    static OBJLIST* list = scenes::small_squares();
    fill_bench(s, list);
}
void BM_fill_200_large_squares(benchmark::State& s)
{
    static OBJLIST* list = scenes::large_squares();
    fill_bench(s, list);
}

}  // namespace

BENCHMARK(BM_fill_sample_world)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fill_1500_small_squares)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fill_200_large_squares)->Unit(benchmark::kMicrosecond);
