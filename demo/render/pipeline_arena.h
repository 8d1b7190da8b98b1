// The render arena shared by the renderer's set-up and its frames: display
// polygons and their outlines grow from the low end, projected vertices from
// the high end.
#pragma once

#include <cstdint>

#include "demo/render/pipeline.h"

constexpr int ARENA_SIZE = ARENA_BLOCKS * ARENA_BLOCK_SIZE;
// Room the two ends of the arena always leave between them.
constexpr int ARENA_MARGIN = 200;
// A polygon's outline is collected in that room, above its display record.
static_assert(arena_polygon_bytes(MAX_CLIP_VERTS) <= ARENA_MARGIN);
// The frame of a grid of 50 x 30 squares sharing their corners fits.
static_assert(1500 * arena_polygon_bytes(4) + 51 * 31 * ARENA_TVERTEX_BYTES + ARENA_MARGIN <= ARENA_SIZE);

extern uint8_t* render_arena;  // reserved by setup_render, null before and after
extern uint8_t* arena_low;     // first free byte above the display polygons
extern uint8_t* arena_high;    // first byte of the lowest projected vertex

// Both ends back to the arena's edges: the start of every frame.
inline void reset_arena()
{
    arena_low = render_arena;
    arena_high = render_arena ? render_arena + ARENA_SIZE : nullptr;
}
