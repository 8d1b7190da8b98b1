// Stereo eye views: a view for each eye derived from a working view and the
// physical stereo set-up, for shutter glasses or a side-by-side mirror viewer.
#pragma once

#include "demo/render/pipeline.h"

constexpr int LEFT_EYE = 1;
constexpr int RIGHT_EYE = 2;

// Fills *eye_view from *view for the eye (both eyes use the whole window).
// The eye view's matrix carries the moved eye: it must not be passed through
// compute_view_factors or fast_view_factors afterwards.
void make_stereo_view(const VIEW* view, VIEW* eye_view, const STEREO* stereo, int eye);
// The same for the mirror viewer: the right eye's picture lies right of the
// window, mirrored left to right.
void mirr_stereo_view(const VIEW* view, VIEW* eye_view, const STEREO* stereo, int eye);
