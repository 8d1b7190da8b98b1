// map_check SOURCE_DIR: the module map and the include rules held against the
// tree; every problem on one line, status 1 when there is any.
#include <cstdio>

#include "tests/map/module_map.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_check SOURCE_DIR\n");
        return 2;
    }
    const auto problems = module_map::problems(argv[1]);
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    return problems.empty() ? 0 : 1;
}
