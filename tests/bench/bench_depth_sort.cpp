// The far-to-near sort: the renderer's first quicksort against
// sort_far_to_near on the 1500 small squares' depths (79 depths, many ties,
// in rising runs) and on 1500 random depths.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "demo/app/viewer.h"
#include "demo/render/depth_sort.h"
#include "demo/render/render.h"
#include "tests/scenes/depth_lists.h"

namespace {

std::vector<SORT_ENTRY> entries(const std::vector<int32_t>& depths)
{
    static char dummy[1500];
    std::vector<SORT_ENTRY> v;
    for (size_t i = 0; i < depths.size(); ++i) v.push_back({&dummy[i % sizeof dummy], depths[i]});
    return v;
}

const std::vector<SORT_ENTRY>* grid()
{
    static const std::vector<SORT_ENTRY> v = [] {
        setenv("DESKVR_VIDEO", "headless", 0);
        setup_render();
        if (enter_graphics() != 0) return std::vector<SORT_ENTRY>{};
        return entries(scenes::small_squares_depths(default_view));
    }();
    return v.empty() ? nullptr : &v;
}

const std::vector<SORT_ENTRY>* random_depths()
{
    static const std::vector<SORT_ENTRY> v = [] {
        std::mt19937 g(12345);
        std::vector<int32_t> d(1500);
        for (int32_t& x : d) x = static_cast<int32_t>(g() % 200000) - 100000;
        return entries(d);
    }();
    return &v;
}

// Each pass sorts a fresh copy of the input.
template <typename Sort>
void sort_bench(benchmark::State& state, const std::vector<SORT_ENTRY>* input, Sort sort)
{
    if (!input) return state.SkipWithError("no graphics mode");
    std::vector<SORT_ENTRY> work(input->size());
    for (auto _ : state) {
        std::memcpy(work.data(), input->data(), input->size() * sizeof(SORT_ENTRY));
        sort(work.data(), static_cast<int>(work.size()));
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = static_cast<double>(input->size());
}

void reference(SORT_ENTRY* e, int n)
{
    if (n > 1) scenes::reference_sort(e, 0, n - 1);
}

void BM_depth_sort_reference_1500_small_squares(benchmark::State& s) { sort_bench(s, grid(), reference); }
void BM_depth_sort_1500_small_squares(benchmark::State& s) { sort_bench(s, grid(), sort_far_to_near); }
void BM_depth_sort_reference_1500_random(benchmark::State& s) { sort_bench(s, random_depths(), reference); }
void BM_depth_sort_1500_random(benchmark::State& s) { sort_bench(s, random_depths(), sort_far_to_near); }

}  // namespace

BENCHMARK(BM_depth_sort_reference_1500_small_squares)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_1500_small_squares)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_reference_1500_random)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_1500_random)->Unit(benchmark::kMicrosecond);
