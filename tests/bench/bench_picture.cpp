// The shown picture decoded from the planes, as a window presents it: the
// 16-colour 640x350 page of hand and the unchained 320x200 page of demo,
// a byte of video memory at a time (by_pixel=0) and a pixel at a time.
#include <benchmark/benchmark.h>

#include "pc/machine.h"
#include "pc/pc.h"

namespace {

void decode(benchmark::State& state, int mode, bool unchained)
{
    pc::bios_set_mode(mode);
    if (unchained) {
        pc::out16(0x3C4, 0x0604);
        pc::out16(0x3D4, 0x0014);
        pc::out16(0x3D4, 0xE317);
    }
    pc::out16(0x3C4, 0x0604);
    uint32_t seed = 7;
    for (int p = 0; p < 4; ++p) {
        pc::out16(0x3C4, static_cast<uint16_t>((0x100 << p) | 0x02));
        for (uint32_t o = 0; o < 65536; ++o) {
            seed = seed * 1103515245u + 12345u;
            pc::vram_write(static_cast<uint16_t>(o), static_cast<uint8_t>(seed >> 24));
        }
    }
    const pc::Vga& vga = pc::Machine::get().vga();
    const bool by_pixel = state.range(0) != 0;
    pc::Picture pic;
    for (auto _ : state) {
        vga.picture_into(&pic, true, by_pixel);
        benchmark::DoNotOptimize(pic.pixels.data());
    }
    state.counters["pixels"] = static_cast<double>(pic.pixels.size());
}

void BM_picture_16_colours(benchmark::State& s) { decode(s, 0x10, false); }
void BM_picture_unchained(benchmark::State& s) { decode(s, 0x13, true); }

}  // namespace

BENCHMARK(BM_picture_16_colours)->Arg(0)->Arg(1)->ArgNames({"by_pixel"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_picture_unchained)->Arg(0)->Arg(1)->ArgNames({"by_pixel"})->Unit(benchmark::kMicrosecond);
