// The glove box firmware on the simulated board, with a host that keeps one
// request outstanding, as the programs do: packets per second of board time
// against the wire's limit, the age of each packet's sample from the glove's
// latch to the packet's last byte, and how fast the simulation runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "board.h"

namespace {

void BM_BoardRequestLoop(benchmark::State& state)
{
    constexpr uint64_t ms = 1'000'000, run_ns = 2000 * ms;
    double packets_per_s = 0, latency_mean = 0, latency_min = 0, latency_max = 0, sim_speed = 0;
    for (auto _ : state) {
        // Each glove sample carries its number in x, so that a packet tells
        // which latch it came from.
        std::array<uint64_t, 128> latched_at{};
        unsigned next = 0;
        board::Board* bp = nullptr;
        std::string error;
        auto b = board::Board::load(
            DESKVR_BOX_ELF,
            [&] {
                latched_at[next % 128] = bp->now_ns();
                pc::GloveBytes g;
                g.x = static_cast<int8_t>(next++ % 128);
                return g;
            },
            &error);
        if (!b) {
            state.SkipWithError(error.c_str());
            return;
        }
        bp = b.get();
        b->run_for(100 * ms);
        std::array<uint8_t, 7> p{};
        size_t in = 0;
        uint64_t packets = 0, start = 0, sum = 0, best = UINT64_MAX, worst = 0;
        b->on_byte([&](uint8_t v, uint64_t end) {
            p[in++] = v;
            if (in < 7) return;
            in = 0;
            if (start == 0) start = end;
            else {
                ++packets;
                const uint64_t age = end - latched_at[p[1] % 128];
                sum += age;
                best = std::min(best, age);
                worst = std::max(worst, age);
            }
            bp->send('A', end);  // the next request as soon as the packet is in
        });
        b->send({0x1B, 0x0A, 'D', '0', 0x0A, 'A'});
        const auto host_start = std::chrono::steady_clock::now();
        b->run_for(run_ns);
        const double host_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - host_start).count();
        packets_per_s = static_cast<double>(packets) / (static_cast<double>(b->now_ns() - start) / 1e9);
        latency_mean = packets ? static_cast<double>(sum) / static_cast<double>(packets) / 1e6 : 0;
        latency_min = packets ? static_cast<double>(best) / 1e6 : 0;
        latency_max = static_cast<double>(worst) / 1e6;
        sim_speed = static_cast<double>(run_ns) / 1e9 / host_s;
    }
    state.counters["packets_per_s"] = packets_per_s;
    // One "A" and seven bytes back at 19200 bit/s 8N1, nothing in between.
    state.counters["wire_limit_per_s"] = 1e9 / (8.0 * static_cast<double>(board::Board::byte_ns));
    state.counters["latch_to_last_byte_ms"] = latency_mean;
    state.counters["latch_to_last_byte_min_ms"] = latency_min;
    state.counters["latch_to_last_byte_max_ms"] = latency_max;
    state.counters["board_s_per_host_s"] = sim_speed;
}
BENCHMARK(BM_BoardRequestLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
