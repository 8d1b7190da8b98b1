// The glove link at work: samples read from the simulated box at 19200 bit/s
// the way the programs read them (one request always outstanding). In
// virtual time: samples per second of the machine's clock, against the
// wire's limit of 193 (request, the box's 1 ms, seven bytes back). In real
// time: the same with the host CPU the PC spends meanwhile.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>

#include "glovelink/pg_io.h"
#include "pc/machine.h"
#include "pc/host/serial_serbox.h"
#include "pc/pc.h"
#include "pc/uart.h"

namespace {

double seconds(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void open_box()
{
    static bool open = false;
    if (open) return;
    open = true;
    pc::com_port(0).connect(std::make_unique<pc::SerboxLine>(pc::GloveSim(pc::GloveSim::Kind::wave), pc::Machine::get().clock()));
    pc::com_port(0).reset();
    pg_auxinit(1, 19200, -1);
    pg_datamode(0);
    pg_request();
}

// Read, request the next, and (optionally) spend `work` ms on a frame before
// the next read, as a main loop does.
void BM_SerboxSamples(benchmark::State& state)
{
    open_box();
    pc::Machine& m = pc::Machine::get();
    const bool real = state.range(1) != 0;
    m.set_pace(real ? pc::Timeline::Pace::real : pc::Timeline::Pace::virtual_time);
    const unsigned work_ms = static_cast<unsigned>(state.range(0));
    int64_t failed = 0;
    const uint64_t emulated0 = m.clock().now();
    const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        int8_t x, y, z, r, f, k;
        if (!pg_getdata(&x, &y, &z, &r, &f, &k)) {
            ++failed;
            pg_datamode(0);
        }
        pg_request();
        if (work_ms) pc::delay_ms(work_ms);
        benchmark::DoNotOptimize(x);
    }
    const double wall = seconds(CLOCK_MONOTONIC) - wall0, cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double emulated = static_cast<double>(m.clock().now() - emulated0) * 1e-9;
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) / emulated);
    if (real) state.counters["host_cpu_pct"] = benchmark::Counter(100.0 * cpu / wall);
    state.counters["failed_reads"] = benchmark::Counter(static_cast<double>(failed));
    m.set_pace(pc::Timeline::Pace::virtual_time);
}
// Arguments: milliseconds of work per sample, real time (1) or virtual (0).
BENCHMARK(BM_SerboxSamples)
    ->Args({0, 0})
    ->Args({10, 0})
    ->Args({0, 1})
    ->Args({10, 1})
    ->UseRealTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

// The box alone, read by a program that polls the UART's line status for
// every byte (no interrupt, no millisecond waits): how close a sample comes
// to the wire's limit, on the machine's clock.
void BM_SerboxWire(benchmark::State& state)
{
    pc::Machine& m = pc::Machine::get();
    m.set_pace(pc::Timeline::Pace::virtual_time);
    pc::Uart& com = pc::com_port(0);
    com.connect(std::make_unique<pc::SerboxLine>(pc::GloveSim(pc::GloveSim::Kind::wave), m.clock()));
    com.reset();
    const uint16_t base = 0x3F8;
    pc::out8(base + 3, 0x80);
    pc::out16(base, 6);        // 19200 bit/s
    pc::out8(base + 3, 0x03);  // 8N1
    pc::out8(base + 4, 0x03);  // DTR, RTS; no OUT2: no interrupt
    auto send = [&](uint8_t b) {
        while (!(pc::in8(base + 5) & 0x20)) {
        }
        pc::out8(base, b);
    };
    for (uint8_t b : {uint8_t{0x1B}, uint8_t{0x0A}, uint8_t{'D'}, uint8_t{'0'}, uint8_t{0x0A}}) send(b);
    while (pc::in8(base + 5) & 0x01) (void)pc::in8(base);
    const uint64_t t0 = m.clock().now();
    int64_t bad = 0;
    for (auto _ : state) {
        send('A');
        uint8_t packet[7];
        for (uint8_t& b : packet) {
            while (!(pc::in8(base + 5) & 0x01)) {
            }
            b = pc::in8(base);
        }
        if (packet[0] != 0xA0) ++bad;
    }
    const double emulated = static_cast<double>(m.clock().now() - t0) * 1e-9;
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) / emulated);
    state.counters["bad_packets"] = benchmark::Counter(static_cast<double>(bad));
    com.connect(nullptr);
}
BENCHMARK(BM_SerboxWire)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
