// PLG reading speed: load_plg over a large generated file of many objects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "demo/world/plg.h"

namespace {

// objects boxes of 8 vertices and 6 faces, then a "ball" of 62 vertices and
// 60 faces, alternating, with comments and varied colours.
std::string generate(int objects)
{
    std::string s;
    char line[128];
    for (int n = 0; n < objects; ++n) {
        // The offset moves by 37 per object modulo 5000 and stays within -2500 to 2499: object 0
        // gets -2500, object 1 gets -2463.
        const int base = (n * 37) % 5000 - 2500;
        if (n % 2 == 0) {
            std::snprintf(line, sizeof line, "# box %d\nbox%d 8 6\n", n, n);
            s += line;
            for (int v = 0; v < 8; ++v) {
                // Each of the three low bits of v picks one of two coordinates 200 apart, so the
                // vertices are a cube's corners: v = 7 gives base + 200, 200, base - 200.
                std::snprintf(line, sizeof line, "%d %d %d\n", base + (v & 1) * 200, (v & 2) * 100, base - (v & 4) * 50);
                s += line;
            }
            static const char* const faces[] = {"4 0 2 3 1", "4 4 5 7 6", "4 0 1 5 4", "4 2 6 7 3", "4 0 4 6 2", "4 1 3 7 5"};
            for (int f = 0; f < 6; ++f) {
                // The shift binds tighter than the ors, and the digit it places runs from 1 to 15,
                // never 0: f = 3 with n = 2 gives 0x16C0.
                std::snprintf(line, sizeof line, "0x%04X %s\n", 0x1000 | ((f + n) % 15 + 1) << 8 | 0xC0, faces[f]);
                s += line;
            }
        } else {
            std::snprintf(line, sizeof line, "ball%d 62 60\n", n);
            s += line;
            for (int v = 0; v < 62; ++v) {
                std::snprintf(line, sizeof line, "%d.5 %d -%d.25 * vertex %d\n", base + v * 3, v * 7 % 300, v * 11 % 300, v);
                s += line;
            }
            for (int f = 0; f < 60; ++f) {
                // The wrap keeps the indices below 62, the vertex count: face 59 uses 59, 60, 61
                // and 0.
                std::snprintf(line, sizeof line, "%d 4 %d %d %d %d\n", 0x2A80 + f % 64, f, (f + 1) % 62, (f + 2) % 62,
                              (f + 3) % 62);
                s += line;
            }
        }
    }
    return s;
}

void BM_LoadPlg(benchmark::State& state)
{
    const std::string text = generate(static_cast<int>(state.range(0)));
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    int objects = 0;
    for (auto _ : state) {
        // C requires a reposition between writing a stream and reading it, so the first pass needs
        // this as much as the later ones.
        std::rewind(f);
        objects = 0;
        while (OBJECT* o = load_plg(f)) {
            ++objects;
            // Freed inside the timed loop, so the figure covers deletion as well as reading.
            delete_obj(o);
        }
        if (load_err != 0) state.SkipWithError("load error");
    }
    std::fclose(f);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["objects"] = objects;
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_LoadPlg)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
