/*
 * Sets up what the world tests share: lookup tables filled once at program start, loader settings
 * put back to known values, text passed through temporary files, and small one-polygon objects
 * built from coordinates.
 */
#include "world_util.h"

#include <initializer_list>
#include <vector>

#include "demo/world/mathinit.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"

namespace {
// The tables are filled once, as the renderer's set-up does at start-up.
const bool tables_filled = (fill_sqrt(), fill_sine(), fill_sclip(), true);
}  // namespace

namespace world_test {

std::FILE* text_file(const std::string& text)
{
    // The file vanishes when it is closed, and closing it is left to the caller.
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

std::string rest_of(std::FILE* f)
{
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

void reset_settings()
{
    (void)tables_filled;
    set_loadplg_offset(0, 0, 0);
    set_loadplg_scale(1.0f, 1.0f, 1.0f);
    set_loadplg_depthsort(0);
    set_loadplg_colormap(nullptr, 0);
    set_readseg_objlist(nullptr);
    set_readseg_seglist(nullptr, 0);
    set_readseg_opener(nullptr);
    default_depth_sort = 0x0300;
    load_err = 0;
    readseg_err = 0;
}

OBJECT* make_object(std::initializer_list<int> coords, const char* name)
{
    const std::vector<int> c(coords);
    // Coordinates left over after the last full triple are dropped; nine values give three
    // vertices.
    const int n = static_cast<int>(c.size() / 3);
    OBJECT* obj = new_obj(n, 1, name);
    for (int i = 0; i < n; ++i) add_vertex(obj, c[3 * i], c[3 * i + 1], c[3 * i + 2]);
    POLYGON* p = add_poly(obj, 0x0F0A, n);
    for (int i = 0; i < n; ++i) add_point(obj, p, i);
    // This comes last, once the polygon has all its points.
    compute_obj(obj);
    return obj;
}

}  // namespace world_test
