// The display's costs on the emulated VGA: polygon fill rate in spans per
// second for small and large shapes, page clears and block copies.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "demo/render/fmpmaskx.h"
#include "demo/render/fmultpx.h"
#include "demo/render/ftribltx.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/render.h"

namespace {

// Times one fixed drawing call per benchmark, repeated on a display that they all share. Whichever
// benchmark runs first enters graphics mode through display_ready, and the outcome, failure
// included, is kept for the rest, so a filtered run works too. The polygon and triangle runs load
// a colour between setup_hdwe and reset_hdwe and report spans per second; clears and copies report
// only time per call.
bool display_ready()
{
    static const bool ready = [] {
        // The final 0 keeps a DESKVR_VIDEO already set in the environment.
        setenv("DESKVR_VIDEO", "headless", 0);
        return enter_graphics() == 0;
    }();
    return ready;
}

// A small quad (8 rows, 12 pixels wide) and one nearly filling the screen.
constexpr int small_quad[] = {100, 100, 96, 108, 108, 108, 112, 100};
// Its y runs from 2 to 198, which gives the 196 rows passed with it.
constexpr int large_quad[] = {10, 5, 2, 195, 310, 198, 318, 2};

// rows only scales the reported rate, so it must match the height of pts.
void fill_bench(benchmark::State& state, const int* pts, int rows, int surface)
{
    if (!display_ready()) {
        state.SkipWithError("no graphics mode");
        // Leaves before setup_hdwe touches a display that never entered graphics mode.
        return;
    }
    // Done once, outside the timed loop, so only the fills are measured.
    setup_hdwe(0);
    load_color(0x42);
    for (auto _ : state) {
        switch (surface) {
        case 0: fastpoly(4, pts); break;
        case 2: m_fastpoly(4, pts, 0x35, 0xFF, 0); break;
        // Surface 3, the glass run, lands here.
        default: m_fastpoly(4, pts, 0x35, 0xAA, 0xFF); break;
        }
    }
    reset_hdwe();
    // 1000 fills of 196 rows count as 196000 spans, divided by the measured time.
    state.counters["spans/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * rows, benchmark::Counter::kIsRate);
}

void BM_fastpoly_small(benchmark::State& s) { fill_bench(s, small_quad, 8, 0); }
void BM_fastpoly_large(benchmark::State& s) { fill_bench(s, large_quad, 196, 0); }
void BM_metal_small(benchmark::State& s) { fill_bench(s, small_quad, 8, 2); }
void BM_metal_large(benchmark::State& s) { fill_bench(s, large_quad, 196, 2); }
void BM_glass_large(benchmark::State& s) { fill_bench(s, large_quad, 196, 3); }

void BM_fastri_small(benchmark::State& state)
{
    if (!display_ready()) return state.SkipWithError("no graphics mode");
    setup_hdwe(0);
    load_color(0x42);
    for (auto _ : state) fastri(100, 100, 92, 110, 112, 104);
    reset_hdwe();
    // The corners' y runs from 100 to 110, hence 10 spans per triangle.
    state.counters["spans/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 10, benchmark::Counter::kIsRate);
}

void BM_clr_page(benchmark::State& state)
{
    if (!display_ready()) return state.SkipWithError("no graphics mode");
    for (auto _ : state) clr_page(1, 3);
}

// The logo band (320x30, whole bytes) and a reflection row (one row to another).
void BM_copy_block_logo(benchmark::State& state)
{
    if (!display_ready()) return state.SkipWithError("no graphics mode");
    for (auto _ : state) copy_block(3, 0, 0, 0, 0, 0, 320, 30);
}

void BM_copy_block_row(benchmark::State& state)
{
    if (!display_ready()) return state.SkipWithError("no graphics mode");
    for (auto _ : state) copy_block(0, 0, 150, 0, 0, 170, 320, 1);
}

void BM_copy_block_unaligned(benchmark::State& state)
{
    if (!display_ready()) return state.SkipWithError("no graphics mode");
    // Columns 1 and 2 are off the 8-pixel byte boundaries and differ from each other; 2 + 318 just
    // reaches the 320-pixel edge.
    for (auto _ : state) copy_block(3, 1, 0, 0, 2, 0, 318, 30);
}

}  // namespace

BENCHMARK(BM_fastpoly_small);
BENCHMARK(BM_fastpoly_large);
BENCHMARK(BM_metal_small);
BENCHMARK(BM_metal_large);
BENCHMARK(BM_glass_large);
BENCHMARK(BM_fastri_small);
BENCHMARK(BM_clr_page);
BENCHMARK(BM_copy_block_logo);
BENCHMARK(BM_copy_block_row);
BENCHMARK(BM_copy_block_unaligned);
