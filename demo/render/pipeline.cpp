// The renderer's set-up and release: the render arena, the sort lists and
// the tables of the fixed-point maths.
#include "demo/render/pipeline.h"

#include <cstdio>
#include <cstdlib>

#include "demo/render/pipeline_arena.h"
#include "demo/world/mathinit.h"

uint8_t* render_arena = nullptr;

void setup_render()
{
    if (!render_arena) {
        render_arena = static_cast<uint8_t*>(std::calloc(ARENA_BLOCKS, ARENA_BLOCK_SIZE));
        vispolys = static_cast<SORT_ENTRY*>(std::calloc(MAX_SORT_ENTRIES, sizeof(SORT_ENTRY)));
        visobjs = static_cast<SORT_ENTRY*>(std::calloc(MAX_SORT_ENTRIES, sizeof(SORT_ENTRY)));
        if (!render_arena || !vispolys || !visobjs) {
            reset_render();
            std::printf("\nCannot allocate memory for renderer!\n");
            std::fflush(stdout);
            // exit rather than abort, so that the PC's own shutdown still
            // puts the terminal back.
            std::exit(EXIT_FAILURE);
        }
        reset_arena();
    }
    fill_sqrt();
    fill_sine();
    fill_sclip();
}

void reset_render()
{
    std::free(visobjs);
    std::free(vispolys);
    std::free(render_arena);
    visobjs = vispolys = polist = nullptr;
    render_arena = nullptr;
    reset_arena();
    npols = 0;
}
