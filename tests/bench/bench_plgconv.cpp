// The model converter: a 100k-triangle OBJ read, cleaned up and simplified
// to 500 polygons as plgconv does it, and the asset library's read alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <unistd.h>

#include "tools/plgconv/convert.h"

namespace {

namespace fs = std::filesystem;

// A bumpy ball of 224 x 224 quads cut into triangles: 100352 triangles.
const std::string& model()
{
    // Built once, on the first call, and shared by the benchmarks that ask for it. The process id
    // in the directory name keeps simultaneous runs from overwriting each other's model.
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() / ("bench-plgconv-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string file = (dir / "ball.obj").string();
        std::FILE* f = std::fopen(file.c_str(), "w");
        const int n = 224;
        // Rings run from pole to pole inclusive, 225 of them, but each has only 224 vertices
        // because the last quad wraps to the first. At both poles the sine is 0, so a whole ring
        // falls on one point and one triangle of each quad there has no area.
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j < n; ++j) {
                const double t = std::numbers::pi * i / n, a = 2 * std::numbers::pi * j / n;
                const double r = 1 + 0.05 * std::sin(7 * t) * std::cos(5 * a);
                std::fprintf(f, "v %.6f %.6f %.6f\n", r * std::sin(t) * std::cos(a), r * std::cos(t), r * std::sin(t) * std::sin(a));
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // OBJ indices start at 1, and the modulo closes the ring: i = 0, j = 223 gives a =
                // 224 and b = 1. Adding n moves to the same place on the next ring.
                const int a = i * n + j + 1, b = i * n + (j + 1) % n + 1;
                std::fprintf(f, "f %d %d %d\nf %d %d %d\n", a, b, b + n, a, b + n, a + n);
            }
        std::fclose(f);
        // atexit takes a plain function, which cannot capture dir, so the path is put together
        // again from the same process id.
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("bench-plgconv-" + std::to_string(::getpid()))); });
        return file;
    }();
    return path;
}

void BM_ReadObj100k(benchmark::State& state)
{
    const std::string& in = model();
    for (auto _ : state) {
        // The importer owns the scene it returns, so a new one per iteration also puts freeing the
        // scene in the measured time.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(in, 0);
        benchmark::DoNotOptimize(scene);
        if (!scene) state.SkipWithError("cannot read the model");
    }
}
BENCHMARK(BM_ReadObj100k)->Unit(benchmark::kMillisecond);

void BM_Convert100kTo500Polygons(benchmark::State& state)
{
    plgconv::Options o;
    o.input = model();
    // Written beside the input, so the exit handler in model() removes it too.
    o.output = (fs::path(o.input).parent_path() / "ball.plg").string();
    o.size = 1000;
    o.max_polygons = 500;
    o.merge = state.range(0) != 0;
    long polygons = 0;
    for (auto _ : state) {
        plgconv::Report r;
        std::vector<std::string> written;
        std::string error;
        if (!plgconv::convert(o, &r, &written, &error)) state.SkipWithError(error.c_str());
        polygons = r.out_polygons;
    }
    state.counters["polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_Convert100kTo500Polygons)->Arg(0)->Arg(1)->ArgNames({"merge"})->Unit(benchmark::kMillisecond);

}  // namespace
