// Fuzz target: the figure reader, with every PLG and colour-map name bound
// to small fixed files, and the tree written back out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/world/plg.h"
#include "demo/world/segio.h"

namespace {

const char tri_plg[] = "tri 3 1\n0 0 0\n100 0 0\n0 100 0\n0x8001 3 0 1 2\n";
const char colors_map[] = "0x1F0A\n0x2E80\n017\n";

// Names ending in .plg open a triangle, in .map a colour map; others fail.
std::FILE* open_fixture(const char* name, const char*)
{
    const size_t n = std::strlen(name);
    if (n >= 4 && std::strcmp(name + n - 4, ".plg") == 0)
        return fmemopen(const_cast<char*>(tri_plg), sizeof tri_plg - 1, "r");
    if (n >= 4 && std::strcmp(name + n - 4, ".map") == 0)
        return fmemopen(const_cast<char*>(colors_map), sizeof colors_map - 1, "r");
    return nullptr;
}

void release(OBJECT* obj) { delete_obj(obj); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static SEGMENT* table[20];
    for (SEGMENT*& s : table) s = nullptr;
    set_readseg_opener(open_fixture);
    set_readseg_objlist(nullptr);
    set_readseg_seglist(table, 20);
    std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 0;
    SEGMENT* root = readseg(in, nullptr);
    std::fclose(in);
    if (!root) return 0;
    update_segment(root);

    // Written out and read again: the copy holds the tree under a new root.
    char* text = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    writeseg(out, root, 0);
    std::fclose(out);
    in = fmemopen(text, length, "r");
    SEGMENT* again = readseg(in, nullptr);
    std::fclose(in);
    std::free(text);
    if (!again || !again->child) std::abort();
    update_segment(again);

    delete_segment(again, release);
    delete_segment(root, release);
    return 0;
}
