// The far-to-near sort of the renderer's entry lists.
#pragma once

#include "demo/render/pipeline.h"

// Sorts the n entries into descending depth, in exactly the order of an
// in-place quicksort that takes each range's first entry as its pivot and
// partitions with two scans meeting in the middle (so equal depths come out
// in that algorithm's order, not in their input order).
void sort_far_to_near(SORT_ENTRY* e, int n);
