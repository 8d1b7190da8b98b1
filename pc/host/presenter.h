// What the monitor shows, handed to the platform's window: a graphics frame
// when the picture changed, the stereo picture composed at every retrace,
// text mode from the console's text screen; and snapshots of it all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/host/recorder.h"
#include "pc/host/settings.h"
#include "pc/host/stereo.h"
#include "pc/picture.h"

namespace pc {

class Display;
class Machine;
class TextScreen;

class Presenter {
public:
    Presenter(Machine& machine, const Settings& settings);

    // The window pictures go to; null headless.
    void set_display(Display* display) { display_ = display; }
    // The text screen the console output fills, when a window may show text
    // mode; it must outlive the presenter.
    void set_text(TextScreen* text) { text_ = text; }
    TextScreen* text() const { return text_; }

    // The video mode changed (a text mode set clears the text screen).
    void video_mode(bool graphics);
    // A graphics mode was asked for but cannot be shown.
    void graphics_failed() { graphics_ = false; }
    bool graphics() const { return graphics_; }
    // Whether frame() is wanted at every retrace: by a window, and by the
    // stereo composer, which keeps the eye pictures for snapshots headless.
    bool wants_frames() const;
    // Whether a stereo viewer is in use: then every retrace counts.
    bool in_stereo() const { return screen_.in_stereo(); }
    // At a retrace: presents the picture when it changed; true when it did.
    bool frame();
    // In text mode: whether the text screen changed since it was shown, and
    // showing it (true when presented).
    bool text_pending() const;
    bool present_text();

    // The picture on screen into a .pcx or .png file; false with a note.
    bool snap(const std::string& path);
    // The picture as the window shows it: 4:3 (a stereo pair at its own
    // shape), at the window's size through its filter; at a whole factor of
    // the page without a window. False in text mode without a text screen.
    bool shown(RgbPicture* out);
    // The screenshot key's picture into a PNG: as shown, or the page itself
    // (DESKVR_SCREENSHOT=page); false with the reason.
    bool screenshot(const std::string& path, std::string* error);

    // A recording takes every frame from now on, the picture on screen first.
    void start_recording(std::unique_ptr<Recorder> recorder);
    Recorder* recording() const { return recorder_.get(); }
    // Ends it; false with the reason when its file could not be made. What
    // it took is in `counts` when given.
    bool stop_recording(std::string* error, RecordingCounts* counts = nullptr);

private:
    Machine& machine_;
    const Settings& settings_;
    Display* display_ = nullptr;
    TextScreen* text_ = nullptr;
    bool graphics_ = false;
    Picture shown_;  // the last picture presented, its buffer reused each frame
    Picture next_;
    bool shown_valid_ = false;
    bool hidden_ = false;  // the window could not be seen at the last frame
    uint64_t shown_changes_ = 0;
    StereoScreen screen_;  // the monitor's picture at each retrace, composed in stereo
    uint64_t shown_text_ = 0;  // nothing printed yet: no window for it
    Picture text_picture_;
    std::unique_ptr<Recorder> recorder_;
    void record();
};

}  // namespace pc
