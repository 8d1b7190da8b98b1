// Compiled with 32-bit pointers by the test render_arena_32bit: the render
// arena's own checks, and the frame of the 1500-square grid (1500 display
// polygons of four points, 51 x 31 projected vertices) at the size of the
// records as a 32-bit build lays them out.
#include "demo/render/pipeline_arena.h"

static_assert(sizeof(void*) == 4, "built for 32-bit pointers");

constexpr long grid_records = 1500L * static_cast<long>(sizeof(DPOLY) + 4 * sizeof(TVERTEX*)) +
                              51L * 31 * static_cast<long>(sizeof(TVERTEX));
static_assert(grid_records + ARENA_MARGIN <= ARENA_SIZE, "the arena holds the 1500-square frame");
