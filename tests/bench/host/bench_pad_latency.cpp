// How long a pad's move takes to reach the program: the PC runs on the Linux
// host in real time with DESKVR_GLOVE=gamepad and the simulated box on COM1;
// the program reads samples as the programs do (one request outstanding),
// while another thread presses and lets go of A on a virtual pad at random
// moments. Each iteration's time is from the press (or release) to the
// return of the read that first shows the fist closed (or open).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "glovelink/pg_io.h"
#include "pc/host/glove_input.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

uint64_t monotonic_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(t.tv_nsec);
}

struct Sample {
    int8_t x = 0, y = 0, z = 0, r = 0, f = 0, k = 0;
    bool read() { return pg_getdata(&x, &y, &z, &r, &f, &k) == 1; }
};

void BM_PadPressToSampleRead(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<pc::VirtualPad> pad = pc::VirtualPad::attach(&error);
    if (!pad || pg_auxinit(1, 19200, -1) != 1) {
        state.SkipWithError(pad ? "no serial line to the box" : error.c_str());
        return;
    }
    pg_datamode(0);
    pg_request();
    Sample s;
    // The host takes the pad in at its next look.
    for (int i = 0; i < 50; ++i) {
        s.read();
        pg_request();
    }
    std::mt19937 random(19);
    std::vector<double> latencies;
    bool fist = false;
    for (auto _ : state) {
        fist = !fist;
        std::atomic<uint64_t> pressed{0};
        const int after_us = std::uniform_int_distribution<int>(0, 20000)(random);
        std::thread presser([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(after_us));
            pressed = monotonic_ns();
            pad->set_button(pc::PadButton::a, fist);
        });
        uint64_t seen = 0;
        for (;;) {
            const bool ok = s.read();
            pg_request();
            if (ok && (static_cast<uint8_t>(s.f) == pc::pad_fist) == fist && pressed) {
                seen = monotonic_ns();
                break;
            }
        }
        presser.join();
        const double latency = static_cast<double>(seen - pressed) * 1e-9;
        latencies.push_back(latency);
        state.SetIterationTime(latency);
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) return;
    double sum = 0;
    for (double l : latencies) sum += l;
    state.counters["mean_ms"] = sum / static_cast<double>(latencies.size()) * 1e3;
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100] * 1e3;
    state.counters["max_ms"] = latencies.back() * 1e3;
    pg_cmdmode();
}
BENCHMARK(BM_PadPressToSampleRead)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The host reads these when the machine is switched on, at first use.
    setenv("DESKVR_VIDEO", "headless", 1);
    setenv("DESKVR_GLOVE", "gamepad", 1);
    setenv("DESKVR_COM1", "serbox", 1);
    setenv("DESKVR_LPT1", "none", 1);
    setenv("DESKVR_CLOCK", "real", 1);
    unsetenv("DESKVR_SCRIPT");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
