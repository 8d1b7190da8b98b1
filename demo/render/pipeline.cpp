// The renderer's set-up and release.
#include "demo/render/pipeline.h"

#include "demo/world/mathinit.h"

void setup_render()
{
    fill_sqrt();
    fill_sine();
    fill_sclip();
}

void reset_render() {}
