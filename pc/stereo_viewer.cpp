#include "pc/stereo_viewer.h"

#include <atomic>

namespace pc {

namespace {
// Part of the set-up in front of the screen rather than of any device.
std::atomic<StereoViewer> viewer{StereoViewer::none};
}  // namespace

void set_stereo_viewer(StereoViewer v) { viewer.store(v); }
StereoViewer stereo_viewer() { return viewer.load(); }

}  // namespace pc
