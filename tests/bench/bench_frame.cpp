// The viewer's whole frame by phases: the banded backdrop, the render, the
// mirrored pool and the page flip, as a mono frame draws them, for the
// house and its column, 1500 small squares, 200 large ones and the village. Reports microseconds
// per frame for each phase, the plane bytes the frame stores (pixels, in the
// planar 256-colour layout) and in how many store instructions, and two
// floors measured in the same run: floor_us, the same bytes stored with
// memset in as many runs as the frame has store instructions, into a buffer
// as large as video memory, and bandwidth_us, those bytes at the bandwidth
// of whole-buffer memsets. x_floor is the frame's distance from floor_us:
// the planar store count. The linear floors (frame_floors.h) follow:
// x_linear, from the frame's screen polygons, and for the grid x_world,
// from world space; x_linear_turns and x_world_turns are the same ratios
// from frames and floors taken turn about.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_state.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/render.h"
#include "pc/machine.h"
#include "tests/bench/frame_floors.h"
#include "tests/bench/phased_frame.h"
#include "tests/scenes/render_scenes.h"

namespace {

using namespace viewer;

using Clock = std::chrono::steady_clock;

using phased::pool_top;

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::vector<uint8_t>& buffer()
{
    static std::vector<uint8_t> b(4 * 65536);
    return b;
}

// Microseconds to store `bytes` bytes at the bandwidth of whole-buffer
// memsets; the best of several tries.
double bandwidth_floor_us(uint64_t bytes)
{
    std::vector<uint8_t>& b = buffer();
    double best = 1e30;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const Clock::time_point t0 = Clock::now();
        std::memset(b.data(), attempt, b.size());
        benchmark::ClobberMemory();
        best = std::min(best, us(Clock::now() - t0));
    }
    benchmark::DoNotOptimize(b.data());
    return best * static_cast<double>(bytes) / static_cast<double>(b.size());
}

// Microseconds to store `bytes` bytes in `runs` equal runs with memset, spread
// over the buffer; the best of several tries.
double runs_floor_us(uint64_t bytes, uint64_t runs)
{
    if (runs == 0) return 0;
    std::vector<uint8_t>& buffer = ::buffer();
    const size_t len = std::max<size_t>(1, bytes / runs);
    double best = 1e30;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const Clock::time_point t0 = Clock::now();
        size_t at = 0;
        for (uint64_t r = 0; r < runs; ++r) {
            if (at + len > buffer.size()) at = 0;
            std::memset(buffer.data() + at, static_cast<int>(r), len);
            at += len + 16;
        }
        benchmark::ClobberMemory();
        best = std::min(best, us(Clock::now() - t0));
    }
    benchmark::DoNotOptimize(buffer.data());
    return best;
}

// The page as a linear picture, a byte a pixel.
void read_page(int page, floors::Screen* s)
{
    const pc::Vga& vga = pc::Machine::get().vga();
    const auto base = static_cast<uint16_t>(page_size * page);
    for (int y = 0; y < floors::height; ++y)
        for (int x = 0; x < floors::width; ++x)
            (*s)[static_cast<size_t>(y) * floors::width + x] =
                vga.plane(x & 3, static_cast<uint16_t>(base + row_bytes * y + x / 4));
}

double pixels_apart(const floors::Screen& a, const floors::Screen& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// The best of several tries of draw(), in microseconds.
template <class Draw>
double best_us(Draw draw)
{
    double best = 1e30;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const Clock::time_point t0 = Clock::now();
        draw();
        benchmark::ClobberMemory();
        best = std::min(best, us(Clock::now() - t0));
    }
    return best;
}

// Frames and a floor taken turn about, one of each per round: the median
// of the rounds' ratios, which a machine whose speed drifts from one moment
// to the next leaves as it is, where the frame's mean over the benchmark's
// loop and the floor's best try, taken apart, do not.
template <class Frame, class Floor>
double turns_ratio(Frame frame, Floor floor)
{
    std::vector<double> ratios;
    for (int round = 0; round < 201; ++round) {
        const Clock::time_point t0 = Clock::now();
        frame();
        benchmark::ClobberMemory();
        const Clock::time_point t1 = Clock::now();
        floor();
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        ratios.push_back(us(t1 - t0) / us(t2 - t1));
    }
    std::nth_element(ratios.begin(), ratios.begin() + 100, ratios.end());
    return ratios[100];
}

// The linear floors of the frame drawn last into `page`: x_linear against
// the frame's own screen polygons, spans and surround stored a row at a
// time; and for a world of one object of quads (the 1500-square grid),
// x_world against the whole frame from world space. *_off counts the pixels
// where the floor's picture is not the frame's (the grid's floor sorts ties
// otherwise, and neighbours of equal depth share a few pixels).
template <class Frame>
void linear_floors(benchmark::State& state, int page, double frame, Frame one_frame)
{
    floors::Screen ours{}, linear{};
    read_page(page, &ours);
    std::vector<floors::ScreenPoly> polys;
    for (int i = 0; i < npols; ++i) {
        const DPOLY* d = static_cast<const DPOLY*>(vispolys[i].ptr);
        if (d->count < 3 || d->count > MAX_SUBMIT_POINTS) continue;
        floors::ScreenPoly p{d->count, static_cast<uint8_t>(d->color & 0xFF), {}};
        TVERTEX* const* t = dpoly_points(d);
        for (int k = 0; k < d->count; ++k) {
            p.points[2 * k] = static_cast<int16_t>((t[k]->sx + 2) >> 2);
            p.points[2 * k + 1] = static_cast<int16_t>((t[k]->sy + 2) >> 2);
        }
        polys.push_back(p);
    }
    floors::Surround around;
    around.pool_top = pool_top;
    for (int y = 0; y <= pool_top; y += 2) around.bands.push_back(ours[static_cast<size_t>(y) * floors::width]);
    // The backdrop's colours from a page with the backdrop alone.
    background(page, 0, pool_top, 0xB0);
    floors::Screen bands{};
    read_page(page, &bands);
    for (size_t b = 0; b < around.bands.size(); ++b) around.bands[b] = bands[2 * b * floors::width];

    const double linear_us = best_us([&] { floors::linear_frame(linear, polys, around); });
    state.counters["linear_us"] = linear_us;
    state.counters["x_linear"] = frame / linear_us;
    state.counters["linear_off"] = pixels_apart(linear, ours);

    state.counters["x_linear_turns"] = turns_ratio(one_frame, [&] { floors::linear_frame(linear, polys, around); });

    const OBJECT* o = vs.views.world_list->head;
    if (!o || o->next || o->npolys != 1500) return;
    const floors::World world = floors::world_of(o, *vs.views.current_view);
    floors::WorldScratch scratch;
    floors::Screen whole{};
    const double world_us = best_us([&] { floors::world_frame(whole, world, scratch, around); });
    state.counters["world_us"] = world_us;
    state.counters["x_world"] = frame / world_us;
    state.counters["world_off"] = pixels_apart(whole, ours);
    state.counters["x_world_turns"] = turns_ratio(one_frame, [&] { floors::world_frame(whole, world, scratch, around); });
}

void phased_frame(benchmark::State& state, OBJLIST* list)
{
    if (!phased::viewer_ready(list)) return state.SkipWithError("no graphics mode");
    pc::Vga& vga = pc::Machine::get().vga();
    // One frame first, counted: what it stores.
    refresh_display();
    vga.count_stores(true);
    const uint64_t bytes0 = vga.bytes_stored(), calls0 = vga.store_calls();
    refresh_display();
    const uint64_t bytes = vga.bytes_stored() - bytes0, calls = vga.store_calls() - calls0;
    vga.count_stores(false);

    std::array<Clock::duration, 4> phases{};
    int page = vs.frame.display_page;
    for (auto _ : state) {
        page = phased::next_page(page);
        Clock::time_point t = Clock::now();
        phased::frame(page, [&](int phase) {
            const Clock::time_point now = Clock::now();
            phases[static_cast<size_t>(phase)] += now - t;
            t = now;
        });
    }
    vs.frame.display_page = static_cast<int16_t>(page);
    const double n = static_cast<double>(state.iterations());
    const double frame = (us(phases[0]) + us(phases[1]) + us(phases[2]) + us(phases[3])) / n;
    const double floor = runs_floor_us(bytes, calls);
    state.counters["backdrop_us"] = us(phases[0]) / n;
    state.counters["render_us"] = us(phases[1]) / n;
    state.counters["pool_us"] = us(phases[2]) / n;
    state.counters["flip_us"] = us(phases[3]) / n;
    state.counters["frame_us"] = frame;
    state.counters["pixels"] = static_cast<double>(bytes);
    state.counters["stores"] = static_cast<double>(calls);
    state.counters["polygons"] = npols;
    state.counters["floor_us"] = floor;
    state.counters["bandwidth_us"] = bandwidth_floor_us(bytes);
    state.counters["x_floor"] = floor > 0 ? frame / floor : 0;
    // The turns' frames go on through the pages as the loop's did.
    int turn_page = page;
    linear_floors(state, page, frame, [&] {
        turn_page = phased::next_page(turn_page);
        phased::frame(turn_page, [](int) {});
    });
    vs.frame.display_page = static_cast<int16_t>(turn_page);
}

void BM_phased_frame_sample_world(benchmark::State& s)
{
    static OBJLIST* list = scenes::sample_world();
    phased_frame(s, list);
}
void BM_phased_frame_1500_small_squares(benchmark::State& s)
{
    static OBJLIST* list = scenes::small_squares();
    phased_frame(s, list);
}
void BM_phased_frame_200_large_squares(benchmark::State& s)
{
    static OBJLIST* list = scenes::large_squares();
    phased_frame(s, list);
}
void BM_phased_frame_village(benchmark::State& s)
{
    static OBJLIST* list = scenes::village();
    phased_frame(s, list);
}

}  // namespace

BENCHMARK(BM_phased_frame_sample_world)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_phased_frame_1500_small_squares)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_phased_frame_200_large_squares)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_phased_frame_village)->Unit(benchmark::kMicrosecond);
