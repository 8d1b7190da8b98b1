// The host's stereo composition per retrace: a 320x200 eye picture taken
// in and the pair composed as anaglyph or side by side.
#include <benchmark/benchmark.h>

#include "pc/host/stereo.h"

namespace {

// Makes a repeatable test pattern: pixel values climb by 7/8 per pixel and wrap at 256, and the
// mask holds palette entries to 0 to 63. The seed makes the eyes differ slightly: pixel 2 is 1 for
// seed 1 and 2 for seed 2.
pc::Picture eye_picture(int seed)
{
    pc::Picture p;
    p.width = 320;
    p.height = 200;
    p.graphics = true;
    p.pixels.resize(320 * 200);
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>((i * 7 + seed) >> 3);
    for (int i = 0; i < 768; ++i) p.palette[i] = static_cast<uint8_t>((i * 5 + seed) & 63);
    return p;
}

// Both pictures are made before timing starts. One iteration is one retrace for one eye, left
// first, so a full pair takes two iterations and retraces/s counts single eyes.
void compose_bench(benchmark::State& state, pc::Settings::Stereo mode)
{
    pc::StereoComposer c(mode);
    const pc::Picture left = eye_picture(1), right = eye_picture(2);
    bool odd = false;
    for (auto _ : state) {
        c.retrace(odd ? right : left, odd ? pc::Eye::right : pc::Eye::left, pc::StereoViewer::none);
        benchmark::DoNotOptimize(c.composed().rgb.data());
        odd = !odd;
    }
    state.counters["retraces/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_stereo_anaglyph(benchmark::State& s) { compose_bench(s, pc::Settings::Stereo::anaglyph); }
void BM_stereo_sbs(benchmark::State& s) { compose_bench(s, pc::Settings::Stereo::sbs); }

}  // namespace

BENCHMARK(BM_stereo_anaglyph);
BENCHMARK(BM_stereo_sbs);
