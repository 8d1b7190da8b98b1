// Fuzz target: the colour-map reader, into a table of exactly its size; a
// NUL byte makes it give up (-1).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "demo/world/segio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 0;
    uint16_t* map = static_cast<uint16_t*>(std::malloc(COLORMAP_MAX * sizeof(uint16_t)));
    const int n = read_colormap(in, map, COLORMAP_MAX);
    std::fclose(in);
    if (n < -1 || n > COLORMAP_MAX) std::abort();  // -1: not a text file
    std::free(map);
    // A short table as well: the reader stops at its size.
    in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    uint16_t* small = static_cast<uint16_t*>(std::malloc(3 * sizeof(uint16_t)));
    if (read_colormap(in, small, 3) > 3) std::abort();
    std::fclose(in);
    std::free(small);
    return 0;
}
