// One conversion from an input file to an output file, as the command line
// asks for it.
#pragma once

#include <string>
#include <vector>

#include "tools/plgconv/model.h"

namespace plgconv {

struct Options {
    std::string input, output;
    double size = 0;          // longest side in world units (0: use scale)
    double scale = 1;         // world units per source unit
    bool scale_given = false; // --scale was asked for (else a small model gets default_size)
    bool center = false;      // centre on the origin
    bool floor = false;       // centre in x and z, base on y = 0
    char up = 'y';            // the source's up axis
    int surface = -1;         // surface bits for every face, or -1: by material
    bool merge = false;       // merge coplanar neighbours into convex polygons
    long max_polygons = 0;    // budget for all parts together (0: the reader's limits only)
    int sort = 2;             // sort value of a figure's objects
    double import_seconds = 120;  // wall-clock limit of a mesh import (CPU time the same)
    bool isolate = true;          // import in a child process (a fuzzer wants the import in its own)
};

// A model less than small_extent across at one world unit per unit, not on
// whole units already, loses its faces to the whole coordinates: when
// neither --size nor --scale says, its longest side becomes default_size (a
// chair's size).
constexpr double small_extent = 50;
constexpr double default_size = 400;

// Runs the conversion. False with a one-line reason (naming the file) in
// *error; nothing is written then.
bool convert(const Options& options, Report* report, std::vector<std::string>* written, std::string* error);

// The lines that tell the user what was done.
std::vector<std::string> describe(const Options& options, const Report& report,
                                  const std::vector<std::string>& written);

}  // namespace plgconv
