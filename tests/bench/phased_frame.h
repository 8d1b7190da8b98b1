// The viewer's mono frame by its phases, as the frame benchmarks draw it
// natively (bench_frame.cpp) and in the browser (tests/web/bench_frame_web.cpp):
// the viewer's state for a world from the start view, and one frame into a
// page: the banded backdrop, the render, the mirrored pool, the page flip.
#pragma once

#include <cstdlib>

#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_state.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/render.h"
#include "tests/scenes/render_scenes.h"

namespace phased {

constexpr int pool_top = 160;

// The viewer's state for a mono frame of the list from the start view.
inline bool viewer_ready(OBJLIST* list)
{
    using viewer::vs;
    setenv("DESKVR_VIDEO", "headless", 0);
    setup_render();
    if (enter_graphics() != 0) return false;
    vs.views.main_view = scenes::start_view(vs.views.default_view);
    vs.views.current_view = &vs.views.main_view;
    vs.views.world_list = list;
    vs.frame.review = 0;
    vs.sw.stereo_off = 1;
    vs.frame.fancy_background = vs.frame.reflection_pool = 1;
    vs.frame.have_logo = vs.frame.show_logo = 0;
    vs.have_mouse = 0;
    vs.frame.display_page = 0;
    return true;
}

// The page after `page` of the three the viewer draws into in turn.
inline int next_page(int page) { return page >= 2 ? 0 : page + 1; }

// One frame into `page`, `mark(phase)` after each phase: 0 backdrop,
// 1 render, 2 pool, 3 flip.
template <class Mark>
void frame(int page, Mark mark)
{
    using viewer::vs;
    viewer::background(page, 0, pool_top, 0xB0);
    mark(0);
    set_drawpage(page);
    render(vs.views.world_list, vs.views.current_view);
    mark(1);
    viewer::reflection(page, pool_top, 199, 3);
    mark(2);
    set_vidpage(page, 0);
    mark(3);
}

}  // namespace phased
