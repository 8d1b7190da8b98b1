// What sits in front of the monitor. A program that draws both eyes side
// by side for a mirror viewer says so; shutter glasses need no word, they
// hang on a serial port's modem-control lines, where the host sees them.
#pragma once

namespace pc {

enum class StereoViewer {
    none,    // the picture is seen as it is (or through glasses on a serial line)
    mirror,  // left half of the screen to the left eye, right half mirrored to the right eye
};

void set_stereo_viewer(StereoViewer viewer);
StereoViewer stereo_viewer();

}  // namespace pc
