// Reading models: any mesh format the Open Asset Import Library reads, and
// PLG objects and figures through the viewer's own readers.
#pragma once

#include <string>

#include "tools/plgconv/model.h"

namespace plgconv {

struct ImportOptions {
    char up = 'y';       // the source's up axis: 'y' or 'z'
    int surface = -1;    // surface bits for every face, or -1: by material
};

// Files larger than this are refused before they are read.
constexpr long long MAX_INPUT_BYTES = 2LL << 30;
// Faces a model may hold, however it is stored.
constexpr long long MAX_INPUT_FACES = 50'000'000;

// Reads a mesh file into parts placed in the world (PLG axes, the source's
// units). False with a one-line reason in *error.
bool import_mesh(const std::string& path, const ImportOptions& options, Model* model, Report* report,
                 std::string* error);
// Reads a PLG file (every object a part) or a figure (every segment with an
// object a part, placed where the figure puts it).
bool import_plg(const std::string& path, bool figure, Model* model, Report* report, std::string* error);

}  // namespace plgconv
