// Checksums of what the VGA holds, kept in a text file of "name sums..."
// lines beside the test that compares them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "pc/machine.h"

namespace recorded {

// 64-bit FNV-1a, fed piece by piece.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    }
};

inline std::string hex(uint64_t v)
{
    char s[17];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(v));
    return s;
}

// "plane0 plane1 plane2 plane3": each whole 64 KB plane.
inline std::string plane_sums()
{
    const pc::Vga& vga = pc::Machine::get().vga();
    std::string line;
    for (int p = 0; p < 4; ++p) {
        Fnv f;
        for (uint32_t o = 0; o < 65536; ++o) f.add(vga.plane(p, static_cast<uint16_t>(o)), 1);
        if (p) line += ' ';
        line += hex(f.h);
    }
    return line;
}

// name -> the rest of its line; '#' lines are comments.
inline std::map<std::string, std::string> read(const std::string& path)
{
    std::map<std::string, std::string> sums;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        if (space != std::string::npos) sums[line.substr(0, space)] = line.substr(space + 1);
    }
    return sums;
}

}  // namespace recorded
