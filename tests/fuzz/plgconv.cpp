// Fuzz target: the model converter on a mesh file of a format chosen by the
// first byte. Whatever it is given, it either writes PLG that the viewer's
// reader takes back within its limits, or fails and writes nothing. The
// corpus keeps reproducers of the import library's own faults (a header
// that makes it loop, a model that makes it leak): replayed, the import runs
// in its child and they end in one-line failures.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/world/plg.h"
#include "tools/plgconv/convert.h"
#include "tools/plgconv/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const char* const kinds[] = {".obj", ".ply", ".off", ".stl", ".gltf"};
    namespace fs = std::filesystem;
    static const fs::path dir = fs::temp_directory_path() / ("fuzz-plgconv-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string in = (dir / (std::string("model") + kinds[data[0] % 5])).string();
    const std::string out = (dir / "model.plg").string();
    std::FILE* f = std::fopen(in.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    fs::remove(out);

    plgconv::Options o;
    o.input = in;
    o.output = out;
    o.size = 1000;
    o.max_polygons = data[0] & 0x80 ? 300 : 0;
    o.merge = data[0] & 0x40;
#ifdef DESKVR_LIBFUZZER
    o.isolate = false;  // under libFuzzer a hang or crash of the import library is the fuzzer's to see
#else
    o.import_seconds = 2;  // replayed, the library's known hangs and crashes are caught and said
#endif
    plgconv::Report report;
    std::vector<std::string> written;
    std::string error;
    const bool ok = plgconv::convert(o, &report, &written, &error);
    if (!ok) {
        if (fs::exists(out) || error.empty() || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    std::FILE* back = std::fopen(out.c_str(), "r");
    if (!back) std::abort();
    set_loadplg_offset(0, 0, 0);
    set_loadplg_scale(1, 1, 1);
    set_loadplg_colormap(nullptr, 0);
    long polygons = 0;
    while (OBJECT* obj = load_plg(back)) {
        polygons += obj->npolys;
        for (int i = 0; i < obj->npolys; ++i)
            if (obj->polys[i].npoints > plgconv::MAX_POLY_POINTS) std::abort();
        delete_obj(obj);
    }
    std::fclose(back);
    if (load_err != 0 || polygons != report.out_polygons) std::abort();
    if (o.max_polygons && polygons > o.max_polygons) std::abort();
    return 0;
}
