// The viewer's frame in the browser, on the native frame benchmark's scenes
// and by the same code (tests/bench/phased_frame.h), built with the site's
// compiler and linker settings and its wait-path instrumentation
// (pc/web/CMakeLists.txt). The page (bench_frame_web.html) times one scene
// at a time, the mean of a run of frames of at least the time asked, as one
// repetition of Google Benchmark measures it natively; bench_frame_web.py
// runs both in turn. The native build compiles the same functions into
// bench_frame_native, which times the same runs natively, turn about with
// the page's.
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

// Kept (and so exported from the wasm) even where nothing calls them.
extern "C" {

[[gnu::used]] int deskvr_bench_scenes() { return scene_count; }

[[gnu::used]] const char* deskvr_bench_scene(int i) { return i >= 0 && i < scene_count ? scenes_list[i].name : ""; }

// The viewer's state for scene `i`; 0 when the scene cannot be drawn.
[[gnu::used]] int deskvr_bench_ready(int i)
{
    if (i < 0 || i >= scene_count) return 0;
    OBJLIST* list = world(i);
    if (!list || !list->head || !phased::viewer_ready(list)) return 0;
    page = viewer::vs.frame.display_page;
    return 1;
}

// `n` frames of the scene made ready. The page times runs of these, each a
// call of its own, so that the engine's optimized code, once it has it,
// serves the next run (it does not replace code that is running).
[[gnu::used]] void deskvr_bench_frames(int n)
{
    for (int k = 0; k < n; ++k) {
        page = phased::next_page(page);
        phased::frame(page, no_mark);
    }
}

// The polygons the last frame drew, to hold against the native count.
[[gnu::used]] int deskvr_bench_polygons() { return npols; }

}  // extern "C"

#ifndef DESKVR_BENCH_NO_MAIN
// The page calls the functions above; main is never run.
int main() { return 0; }
#endif
