// The hand demo's frame on the emulated EGA: the glove and cube of two
// frames ago drawn again in exclusive-or lines to take them away, this
// frame's drawn, the pages flipped, as its main loop does. Reports frames
// per second and the plane bytes a frame stores and in how many store
// instructions (each line pixel is a bit-masked read and write).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "demo/render/render.h"
#include "pc/machine.h"
#include "tests/scenes/hand_scenes.h"

namespace {

void BM_hand_frame(benchmark::State& state)
{
    setenv("DESKVR_VIDEO", "headless", 0);
    hand_scenes::start();
    if (graphresult() != grOk) return state.SkipWithError("no graphics mode");
    // Frame 2 is the first whole frame (two figures taken away, two drawn):
    // what it stores.
    pc::Vga& vga = pc::Machine::get().vga();
    hand_scenes::frame(0);
    hand_scenes::frame(1);
    vga.count_stores(true);
    const uint64_t bytes0 = vga.bytes_stored(), calls0 = vga.store_calls();
    hand_scenes::frame(2);
    const uint64_t bytes = vga.bytes_stored() - bytes0, calls = vga.store_calls() - calls0;
    vga.count_stores(false);
    int k = 3;
    for (auto _ : state) hand_scenes::frame(k++);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["stores"] = static_cast<double>(calls);
    Disp_Exit();
    // The demo's benchmarks find their mode again.
    enter_graphics();
}

}  // namespace

BENCHMARK(BM_hand_frame)->Unit(benchmark::kMicrosecond);
