// The viewer's frame in the browser, on the native frame benchmark's scenes
// and by the same code (tests/bench/phased_frame.h), built with the site's
// compiler and linker settings and its wait-path instrumentation
// (pc/web/CMakeLists.txt). The page asks for one scene at a time and gets the
// mean of a run of frames of at least the time asked, as one repetition of
// Google Benchmark measures it natively; bench_frame_web.py runs both in turn.
#include <emscripten.h>

#include <algorithm>

#include "tests/bench/phased_frame.h"

namespace {

struct Scene {
    const char* name;
    OBJLIST* (*make)();
};

// In the names of the native BM_phased_frame_* benchmarks.
constexpr Scene scenes_list[] = {
    {"sample_world", scenes::sample_world},
    {"1500_small_squares", scenes::small_squares},
    {"200_large_squares", [] { return scenes::large_squares(); }},
    {"village", scenes::village},
};
constexpr int scene_count = static_cast<int>(sizeof scenes_list / sizeof scenes_list[0]);

OBJLIST* world(int i)
{
    static OBJLIST* made[scene_count] = {};
    if (!made[i]) made[i] = scenes_list[i].make();
    return made[i];
}

int page = 0;

void no_mark(int) {}

}  // namespace

namespace bench_web {

// Milliseconds for `n` frames.
double run_frames(int n)
{
    const double t0 = emscripten_get_now();
    for (int i = 0; i < n; ++i) {
        page = phased::next_page(page);
        phased::frame(page, no_mark);
    }
    return emscripten_get_now() - t0;
}

}  // namespace bench_web

extern "C" {

EMSCRIPTEN_KEEPALIVE int deskvr_bench_scenes() { return scene_count; }

EMSCRIPTEN_KEEPALIVE const char* deskvr_bench_scene(int i) { return i >= 0 && i < scene_count ? scenes_list[i].name : ""; }

// Microseconds per frame of scene `i`, the mean of a run of at least
// `min_ms`: the count of frames grows as Google Benchmark grows its
// iterations, until one run lasts long enough. Negative when the scene
// cannot be drawn.
EMSCRIPTEN_KEEPALIVE double deskvr_bench_frame(int i, double min_ms)
{
    if (i < 0 || i >= scene_count) return -1;
    OBJLIST* list = world(i);
    if (!list || !list->head || !phased::viewer_ready(list)) return -1;
    page = viewer::vs.frame.display_page;
    int n = 1;
    for (;;) {
        const double ms = bench_web::run_frames(n);
        if (ms >= min_ms || n >= 100'000'000) return ms * 1000.0 / n;
        const double grow = ms > 0 ? min_ms * 1.4 / ms : 10.0;
        n = std::max(n + 1, static_cast<int>(n * std::min(grow, 10.0)));
    }
}

}  // extern "C"

// The page calls the functions above; main is never run.
int main() { return 0; }
