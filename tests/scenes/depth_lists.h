// Depth lists for the far-to-near sort's tests and benchmark: the renderer's
// first sort as it was (a recursive quicksort, first element as pivot),
// kept here as the order every faster sort must give, and the entries the
// 1500-square scene hands to the sort, in the order the renderer gathers them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"
#include "tests/scenes/render_scenes.h"

namespace scenes {

// In-place quicksort into descending depth, entries lo..hi (hi > lo).
inline void reference_sort(SORT_ENTRY* e, int lo, int hi)
{
    const int32_t pivot = e[lo].depth;
    int i = lo, j = hi + 1;
    for (;;) {
        ++i;
        while (i < hi && e[i].depth > pivot) ++i;
        --j;
        while (e[j].depth < pivot) --j;
        if (i < j) {
            const SORT_ENTRY t = e[i];
            e[i] = e[j];
            e[j] = t;
        } else {
            const SORT_ENTRY t = e[lo];
            e[lo] = e[j];
            e[j] = t;
            break;
        }
    }
    if (j - 1 > lo) reference_sort(e, lo, j - 1);
    if (hi > j + 1) reference_sort(e, j + 1, hi);
}

// The whole list as the renderer sorts it.
inline void reference_sort(std::vector<SORT_ENTRY>& v)
{
    if (v.size() > 1) reference_sort(v.data(), 0, static_cast<int>(v.size()) - 1);
}

// The depths of the 1500 small squares in the start view made from the
// viewer's default view `base`, in the order the renderer gathers their
// polygons (the object's polygon order). Needs setup_render() done.
inline std::vector<int32_t> small_squares_depths(const VIEW& base)
{
    static OBJLIST* list = small_squares();
    const VIEW v = start_view(base);
    render(list, &v);
    std::vector<std::pair<long, int32_t>> drawn;
    for (int i = 0; i < npols; ++i) {
        const DPOLY* d = static_cast<const DPOLY*>(vispolys[i].ptr);
        drawn.emplace_back(d->polygon - d->polygon->object->polys, vispolys[i].depth);
    }
    std::sort(drawn.begin(), drawn.end());
    std::vector<int32_t> depths;
    for (const auto& [index, depth] : drawn) depths.push_back(depth);
    return depths;
}

}  // namespace scenes
