// The far-to-near sort: the renderer's first quicksort against
// sort_far_to_near on 1500 entries: the small squares' depths (79 depths,
// many ties, in rising runs) and random depths, each sorted again and again
// (as a still view sorts the same list every frame, so the processor learns
// its branches) and taken in turn from 8 different lists (a turning view's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "demo/app/viewer_state.h"
#include "demo/render/depth_sort.h"
#include "demo/render/render.h"
#include "tests/scenes/depth_lists.h"

namespace {

using namespace viewer;

using Lists = std::vector<std::vector<SORT_ENTRY>>;

std::vector<SORT_ENTRY> entries(const std::vector<int32_t>& depths)
{
    static char tags[MAX_SORT_ENTRIES];
    std::vector<SORT_ENTRY> v;
    for (size_t i = 0; i < depths.size(); ++i) v.push_back({&tags[i % sizeof tags], depths[i], -1});
    return v;
}

// The squares' lists in the start view turned by 0 to 7 degrees.
const Lists* squares()
{
    static const Lists lists = [] {
        setenv("DESKVR_VIDEO", "headless", 0);
        setup_render();
        Lists l;
        if (enter_graphics() != 0) return l;
        for (int degrees = 0; degrees < 8; ++degrees) {
            VIEW base = vs.views.default_view;
            base.pan = degrees << 16;
            l.push_back(entries(scenes::small_squares_depths(base)));
        }
        return l;
    }();
    return lists.empty() ? nullptr : &lists;
}

const Lists* random_lists()
{
    static const Lists lists = [] {
        std::mt19937 g(12345);
        Lists l;
        for (int k = 0; k < 8; ++k) {
            std::vector<int32_t> d(MAX_SORT_ENTRIES);
            for (int32_t& x : d) x = static_cast<int32_t>(g() % 200000) - 100000;
            l.push_back(entries(d));
        }
        return l;
    }();
    return &lists;
}

// Each pass sorts a fresh copy of one list: always the first, or each in turn.
template <typename Sort>
void sort_bench(benchmark::State& state, const Lists* lists, bool turning, Sort sort)
{
    if (!lists) return state.SkipWithError("no graphics mode");
    std::vector<SORT_ENTRY> work(MAX_SORT_ENTRIES);
    size_t next = 0;
    for (auto _ : state) {
        const std::vector<SORT_ENTRY>& in = (*lists)[turning ? next++ % lists->size() : 0];
        std::memcpy(work.data(), in.data(), in.size() * sizeof(SORT_ENTRY));
        sort(work.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = static_cast<double>((*lists)[0].size());
}

void reference(SORT_ENTRY* e, int n)
{
    if (n > 1) scenes::reference_sort(e, 0, n - 1);
}

void BM_depth_sort_reference_1500_small_squares(benchmark::State& s) { sort_bench(s, squares(), false, reference); }
void BM_depth_sort_1500_small_squares(benchmark::State& s) { sort_bench(s, squares(), false, sort_far_to_near); }
void BM_depth_sort_reference_1500_random(benchmark::State& s) { sort_bench(s, random_lists(), false, reference); }
void BM_depth_sort_1500_random(benchmark::State& s) { sort_bench(s, random_lists(), false, sort_far_to_near); }
void BM_depth_sort_reference_1500_small_squares_turning(benchmark::State& s)
{
    sort_bench(s, squares(), true, reference);
}
void BM_depth_sort_1500_small_squares_turning(benchmark::State& s) { sort_bench(s, squares(), true, sort_far_to_near); }
void BM_depth_sort_reference_1500_random_turning(benchmark::State& s)
{
    sort_bench(s, random_lists(), true, reference);
}
void BM_depth_sort_1500_random_turning(benchmark::State& s) { sort_bench(s, random_lists(), true, sort_far_to_near); }

}  // namespace

BENCHMARK(BM_depth_sort_reference_1500_small_squares)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_1500_small_squares)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_reference_1500_random)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_1500_random)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_reference_1500_small_squares_turning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_1500_small_squares_turning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_reference_1500_random_turning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_depth_sort_1500_random_turning)->Unit(benchmark::kMicrosecond);
