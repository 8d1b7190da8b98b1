// The emulated PC's costs: an idle keyboard polling loop (host CPU used, how
// soon a key is seen), port and video memory access.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <thread>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A program polling an empty keyboard: the share of one core it costs.
void BM_IdleKeyboardPoll(benchmark::State& state)
{
    pc::Machine::get().keyboard().clear();
    for (auto _ : state) {
        const double c0 = cpu_seconds();
        const uint64_t t0 = pc::now_ns();
        while (pc::now_ns() - t0 < 500'000'000) benchmark::DoNotOptimize(pc::bioskey(1));
        const double wall = static_cast<double>(pc::now_ns() - t0) / 1e9;
        state.counters["cpu_percent"] = 100.0 * (cpu_seconds() - c0) / wall;
    }
}
BENCHMARK(BM_IdleKeyboardPoll)->Iterations(4)->Unit(benchmark::kMillisecond);

// From a key arriving to a polling program seeing it.
void BM_KeyLatency(benchmark::State& state)
{
    pc::Keyboard& k = pc::Machine::get().keyboard();
    double worst = 0, total = 0;
    int n = 0;
    for (auto _ : state) {
        k.clear();
        std::atomic<uint64_t> pushed{0};
        std::thread typist([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
            pushed = pc::now_ns();
            k.push(0x1071);
        });
        while (!pc::bioskey(1)) {
        }
        const double us = static_cast<double>(pc::now_ns() - pushed) / 1e3;
        typist.join();
        pc::bioskey(0);
        worst = std::max(worst, us);
        total += us;
        ++n;
    }
    state.counters["mean_us"] = total / n;
    state.counters["worst_us"] = worst;
}
BENCHMARK(BM_KeyLatency)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_PortWrite(benchmark::State& state)
{
    for (auto _ : state) pc::out16(0x3C4, 0x0F02);
}
BENCHMARK(BM_PortWrite);

void BM_VramWrite(benchmark::State& state)
{
    pc::bios_set_mode(0x13);
    uint16_t a = 0;
    for (auto _ : state) pc::vram_write(a++, 7);
}
BENCHMARK(BM_VramWrite);

}  // namespace
