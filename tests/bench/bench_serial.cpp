// The glove link at work: samples read from the simulated box at 19200 bit/s
// the way the programs read them (one request always outstanding), and the
// host CPU the whole PC spends meanwhile (all threads: program, interrupt
// delivery, UART, box).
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
    const unsigned work_ms = static_cast<unsigned>(state.range(0));
    int64_t failed = 0;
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
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) / wall);
    state.counters["host_cpu_pct"] = benchmark::Counter(100.0 * cpu / wall);
    state.counters["failed_reads"] = benchmark::Counter(static_cast<double>(failed));
}
BENCHMARK(BM_SerboxSamples)->Arg(0)->Arg(10)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace
