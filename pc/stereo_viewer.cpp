#include "pc/stereo_viewer.h"


namespace pc {

namespace {
// Part of the set-up in front of the screen rather than of any device.
StereoViewer viewer = StereoViewer::none;
}  // namespace

void set_stereo_viewer(StereoViewer v) { viewer = v; }
StereoViewer stereo_viewer() { return viewer; }

}  // namespace pc
