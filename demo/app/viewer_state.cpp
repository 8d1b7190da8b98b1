/*
 * Holds the one state record and the steps that make it consistent: start-up derives the working
 * view's factors and the orbit distance, and copying a Views re-aims its current view.
 */
#include "demo/app/viewer_state.h"

#include "demo/world/matrix.h"

namespace viewer {

ViewerState vs;

VIEW start_view()
{
    VIEW v{};
    v.eye_x = 0;
    v.eye_y = 0;
    v.eye_z = -1000;
    v.zoom = 9 << 16;
    v.light_x = 1000;
    v.light_y = 15000;
    v.light_z = -5000;
    v.left = 0;
    v.right = 319;
    v.top = 0;
    v.bottom = 200;
    v.hither = 1;
    v.yon = 100000;
    v.aspect = 0xCCCC;
    return v;
}

Views& Views::operator=(const Views& other)
{
    default_view = other.default_view;
    main_view = other.main_view;
    // Copying the pointer as it stands would leave this record working on the other's view; a
    // pointer to neither of the two is kept unchanged.
    current_view = other.current_view == &other.default_view ? &default_view
                   : other.current_view == &other.main_view  ? &main_view
                                                             : other.current_view;
    left_view = other.left_view;
    right_view = other.right_view;
    world_list = other.world_list;
    return *this;
}

void compute_orbit_distance()
{
    vs.orbit.orbit_distance =
        float_to_long(vs.sw.default_stereo.world_scale / 65536.0 * vs.sw.default_stereo.convergence);
}

void start_views()
{
    compute_view_factors(vs.views.current_view);
    compute_orbit_distance();
}

}  // namespace viewer
