// demo's main loop with the glove box: one glove step per pass (a sample
// from the simulated box at 19200 bit/s, the hand posed when it moved) and a
// frame whenever the hand moved, with the wave glove always moving. Reports
// samples and frames per second and the host CPU the whole PC spends
// meanwhile (all threads).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_glove.h"
#include "demo/app/viewer_state.h"
#include "demo/render/render.h"
#include "demo/world/segio.h"
#include "glovelink/pg_io.h"
#include "pc/machine.h"
#include "pc/host/serial_serbox.h"
#include "pc/pc.h"
#include "pc/uart.h"

namespace {

using namespace viewer;

double seconds(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The viewer as its start-up leaves it: the view, the hand from hand.fig,
// graphics, the line to the box in data mode, the first sample taken.
bool viewer_ready()
{
    static const bool ready = [] {
        setenv("DESKVR_VIDEO", "headless", 0);
        start_views();
        setup_render();
        vs.views.world_list = new_objlist();
        const std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(DESKVR_SOURCE_DIR) / "worlds");
        std::FILE* in = std::fopen("hand.fig", "r");
        if (in) {
            set_readseg_objlist(vs.views.world_list);
            set_readseg_seglist(vs.glove.hand_segs, HAND_SEGS);
            vs.glove.hand_root = readseg(in, nullptr);
            std::fclose(in);
        }
        std::filesystem::current_path(old);
        if (!vs.glove.hand_root || enter_graphics() != 0) return false;
        update_segment(vs.glove.hand_root);
        pc::com_port(0).connect(
            std::make_unique<pc::SerboxLine>(pc::GloveSim(pc::GloveSim::Kind::wave), pc::Machine::get().clock()));
        pc::com_port(0).reset();
        if (!pg_auxinit(1, 19200, -1)) return false;
        wait_for_glove_box();
        return true;
    }();
    return ready;
}

// Arg 1: passes of the main loop's glove and frame steps; arg 0: the glove
// step alone (the hand posed, no frame drawn).
void BM_GloveHandLoop(benchmark::State& state)
{
    if (!viewer_ready()) return state.SkipWithError("no hand figure or graphics");
    const bool frames = state.range(0) != 0;
    int64_t drawn = 0, moved = 0;
    const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        glove_update();
        moved += vs.frame.redraw;
        if (vs.frame.redraw && frames) {
            refresh_display();
            ++drawn;
        }
        vs.frame.redraw = 0;
    }
    const double wall = seconds(CLOCK_MONOTONIC) - wall0, cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) / wall);
    state.counters["poses_per_s"] = benchmark::Counter(static_cast<double>(moved) / wall);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(drawn) / wall);
    state.counters["host_cpu_pct"] = benchmark::Counter(100.0 * cpu / wall);
}
BENCHMARK(BM_GloveHandLoop)->Arg(0)->Arg(1)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace
