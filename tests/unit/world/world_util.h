// Helpers of the world tests: tables filled once, text files in memory,
// loader settings back to their start values.
#pragma once

#include <cstdio>
#include <string>

#include "demo/world/3dsupp.h"

namespace world_test {

// A temporary file holding text, positioned at its start.
std::FILE* text_file(const std::string& text);
// Everything from the current position of f to its end.
std::string rest_of(std::FILE* f);
// What writer(f) writes to a fresh temporary file.
template <typename Writer>
std::string written(Writer writer)
{
    std::FILE* f = std::tmpfile();
    writer(f);
    std::rewind(f);
    std::string s = rest_of(f);
    std::fclose(f);
    return s;
}
// PLG loader and figure reader settings as at program start.
void reset_settings();
// A triangle or polygon object from world points (x, y, z triples).
OBJECT* make_object(std::initializer_list<int> coords, const char* name = "obj");

}  // namespace world_test
