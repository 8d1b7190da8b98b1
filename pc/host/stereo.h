// Stereo for today's eyes: the host watches what the monitor shows at each
// retrace, tells the eyes apart the way the viewer in front of it would
// (the shutter glasses' line, or the halves of a mirror viewer), keeps the
// latest picture of each eye and composes them as red-cyan anaglyph or side
// by side. Programs know nothing of it.
#pragma once

#include <cstdint>
#include <string>

#include "pc/host/rgb_picture.h"
#include "pc/host/settings.h"
#include "pc/picture.h"
#include "pc/stereo_viewer.h"

namespace pc {

class Display;
class Uart;
class Vga;

enum class Eye { none, left, right };

// What shutter glasses on a serial port's modem-control lines let through:
// DTR powers them and RTS picks the eye (on: left, off: right). They are on
// the line only while OUT2 is off, as the glasses switch writes the whole
// register; with OUT2 on the port serves something else.
Eye glasses_eye(uint8_t modem_control);

// The left and right eye pictures from successive retraces, and their
// composition.
class StereoComposer {
public:
    explicit StereoComposer(Settings::Stereo mode) : mode_(mode) {}

    // One retrace: the picture the monitor shows, the eye the glasses let
    // see now, and the viewer in front of the screen. Returns true when the
    // composed picture changed.
    bool retrace(const Picture& shown, Eye glasses, StereoViewer viewer);
    // Whether a stereo picture is composed (anaglyph or side by side, once
    // an eye has been seen); otherwise the monitor's picture is shown as it is.
    bool composing() const { return composing_; }
    const RgbPicture& composed() const { return out_; }
    // Eye pictures seen since stereo began (both: the picture is a true pair).
    bool seen(Eye eye) const { return eye == Eye::left ? have_left_ : eye == Eye::right ? have_right_ : false; }
    // Back to mono: the eye pictures are forgotten.
    void reset();

private:
    void compose(bool mirrored);

    Settings::Stereo mode_;
    Picture left_, right_;
    bool have_left_ = false, have_right_ = false;
    bool composing_ = false;
    RgbPicture out_;
};

// The monitor as the host shows it: at each retrace it takes the picture,
// passes it to the composer while a stereo viewer is in use, and presents
// the result in the window (when there is one).
class StereoScreen {
public:
    // The glasses may hang on either serial port.
    StereoScreen(Settings::Stereo mode, const Uart& com1, const Uart& com2)
        : mode_(mode), ports_{&com1, &com2}, composer_(mode)
    {
    }

    // Once per retrace the host sees, with or without a window; `again`
    // presents the composed picture even when it did not change.
    void retrace(const Vga& vga, Display* display, bool again = false);
    // Whether a stereo viewer is in use now, or its pictures are still
    // being shown: retrace() is then wanted at every frame.
    bool in_stereo() const;
    // A snapshot: in stereo a .png file gets the composed picture, in true
    // colour; otherwise (and for .pcx) the displayed page.
    bool snap(const Vga& vga, const std::string& path, std::string* error) const;
    const StereoComposer& composer() const { return composer_; }

private:
    // The eye the glasses on either port let through now.
    Eye glasses() const;

    Settings::Stereo mode_;
    const Uart* ports_[2];
    Picture shown_;  // the monitor's picture, its buffer reused each frame
    StereoComposer composer_;
};

}  // namespace pc
