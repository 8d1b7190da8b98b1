// The viewer's state as a test starts it: the record's start values, the
// start-up view factors and orbit distance, and the world given.
#pragma once

#include "demo/app/save.h"
#include "demo/app/userint.h"
#include "demo/app/viewer.h"
#include "demo/app/viewer_edit.h"
#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_glove.h"
#include "demo/app/viewer_keys.h"
#include "demo/app/viewer_state.h"
#include "demo/app/viewer_status.h"

inline void start_viewer_state(OBJLIST* world)
{
    viewer::vs = viewer::ViewerState{};
    viewer::vs.views.world_list = world;
    viewer::start_views();
}
