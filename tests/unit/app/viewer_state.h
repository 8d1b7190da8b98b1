// The viewer's state as a mono frame test starts it: the default view and
// stereo set-up, the world given, the orbit at rest, no mouse, no logo, the
// banded backdrop and the pool.
#pragma once

#include "demo/app/viewer.h"

inline void start_viewer_state(OBJLIST* world)
{
    default_stereo = {700, 240, 320, 55, 700, 10 << 16};
    main_view = default_view;
    current_view = &main_view;
    compute_view_factors(current_view);
    world_list = world;
    compute_orbit_distance();
    orbit_center[0] = orbit_center[1] = orbit_center[2] = 0;
    orbit_pan = orbit_tilt = orbit_roll = 0;
    display_page = 0;
    stereo_off = mirror = 1;
    swap_eyes = 0;
    have_mouse = 0;
    fancy_background = reflection_pool = 1;
    have_logo = show_logo = 0;
}
