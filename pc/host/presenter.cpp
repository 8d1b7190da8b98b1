/*
 * Decides at each retrace whether the window and the recorder get a picture. In stereo, frame
 * sends every retrace through the screen composer and on to the recorder; otherwise a change count
 * and then a full comparison with shown_ filter out repeats. Text mode runs beside it, through
 * text_pending and present_text, with its own count of what was shown. Snapshots and screenshots
 * read the current state and leave shown_ alone.
 */
#include "pc/host/presenter.h"

#include "pc/host/captures.h"
#include "pc/host/display.h"
#include "pc/host/notes.h"
#include "pc/host/snapshot.h"
#include "pc/host/text_screen.h"
#include "pc/machine.h"

namespace pc {

Presenter::Presenter(Machine& machine, const Settings& settings)
    : machine_(machine), settings_(settings), screen_(settings.stereo, machine.com(0), machine.com(1))
{
}

void Presenter::video_mode(bool graphics)
{
    graphics_ = graphics;
    shown_valid_ = false;
    if (!graphics) {
        if (text_) text_->clear();
        // A value the count of changes does not reach in practice, so the cleared screen is
        // pending and gets shown.
        shown_text_ = ~0ull;
    }
}

bool Presenter::wants_frames() const
{
    return graphics_ && (display_ || recorder_ || settings_.stereo != Settings::Stereo::alternate);
}

bool Presenter::frame()
{
    if (!graphics_) return false;
    // A window that cannot be seen is shown nothing, as if headless, and
    // gets the picture again when it comes back.
    const bool hidden = display_ && !display_->showing();
    // Worked out before hidden_ is overwritten: true only at the first frame after the window was
    // hidden.
    const bool back = hidden_ && !hidden;
    hidden_ = hidden;
    Display* to = hidden ? nullptr : display_;
    if (screen_.in_stereo()) {
        screen_.retrace(machine_.vga(), to, back);
        // Stereo does not update shown_, so the first plain frame after it must not be compared
        // with it.
        shown_valid_ = false;
        record();
        return to != nullptr;
    }
    if (!to && !recorder_) {
        // Forgetting the picture makes the window get one when it comes back, even if nothing
        // changed meanwhile.
        shown_valid_ = false;
        return false;
    }
    // Back from hidden while recording: the picture last taken is shown.
    if (back && shown_valid_) {
        to->present(shown_);
        return true;
    }
    // Only a picture that changed is shown again: an idle program's window
    // costs next to nothing.
    Vga& vga = machine_.vga();
    // The count is the cheap test; the comparison below catches changes that left the picture as
    // it was.
    if (shown_valid_ && vga.changes() == shown_changes_) return false;
    shown_changes_ = vga.changes();
    vga.picture_into(&next_);
    if (shown_valid_ && next_.width == shown_.width && next_.height == shown_.height &&
        next_.pixels == shown_.pixels && next_.palette == shown_.palette && next_.graphics == shown_.graphics)
        return false;
    // Swapping instead of copying leaves the old buffer in next_ for the next picture.
    std::swap(shown_, next_);
    shown_valid_ = true;
    if (recorder_) recorder_->frame(shown_, nullptr, machine_.clock().now());
    // The recorder has the picture by now, but nothing was presented.
    if (!to) return false;
    to->present(shown_);
    return true;
}

void Presenter::record()
{
    // Called at every stereo retrace while frames are wanted; the recorder itself passes over
    // repeats.
    if (!recorder_) return;
    const StereoComposer& c = screen_.composer();
    const Picture& page = machine_.vga().picture();
    recorder_->frame(page, c.composing() ? &c.composed() : nullptr, machine_.clock().now());
}

void Presenter::start_recording(std::unique_ptr<Recorder> recorder)
{
    recorder_ = std::move(recorder);
    if (graphics_) {
        if (screen_.in_stereo()) {
            record();
        } else {
            // frame hands on only changed pictures, so a still screen would otherwise be missing
            // from the recording. next_ is used because overwriting shown_ would upset what frame
            // compares with.
            machine_.vga().picture_into(&next_);
            recorder_->frame(next_, nullptr, machine_.clock().now());
        }
    }
}

bool Presenter::stop_recording(std::string* error, RecordingCounts* counts)
{
    if (!recorder_) return true;
    const bool ok = recorder_->stop(machine_.clock().now(), error);
    // Read after stop, which may still add the held frame to the counts.
    if (counts) *counts = recorder_->counts();
    recorder_.reset();
    return ok;
}

bool Presenter::shown(RgbPicture* out)
{
    RgbPicture source;
    if (!graphics_) {
        if (!text_) return false;
        text_->draw(&text_picture_, machine_.vga().picture().palette);
        to_rgb(text_picture_, &source);
    } else if (screen_.in_stereo() && screen_.composer().composing()) {
        source = screen_.composer().composed();
    } else {
        to_rgb(machine_.vga().picture(), &source);
    }
    int w = 0, h = 0;
    // Without a size from the window the factor is the scale setting, or 3 when that is zero or
    // negative.
    if (!display_ || !display_->shown_size(&w, &h))
        shown_size(source.width, source.aspect_w, source.aspect_h, settings_.scale > 0 ? settings_.scale : 3, &w, &h);
    shown_picture(source, w, h, settings_.filter, out);
    return true;
}

bool Presenter::screenshot(const std::string& path, std::string* error)
{
    if (settings_.screenshot == Settings::Screenshot::page) {
        return write_whole(path, [this](const std::string& to, std::string* why) {
            if (!graphics_ && text_) {
                text_->draw(&text_picture_, machine_.vga().picture().palette);
                return write_picture(text_picture_, to, why);
            }
            return screen_.snap(machine_.vga(), to, why);
        }, error);
    }
    RgbPicture picture;
    if (!shown(&picture)) {
        *error = "nothing is shown";
        return false;
    }
    return write_whole(path, [&](const std::string& to, std::string* why) { return write_png_rgb(picture, to, why); },
                       error);
}

bool Presenter::text_pending() const { return !graphics_ && text_ && text_->changes() != shown_text_; }

bool Presenter::present_text()
{
    if (!text_pending()) return false;
    // Marked as shown even without a window, so that the same text is not pending again.
    shown_text_ = text_->changes();
    if (!display_) return false;
    text_->draw(&text_picture_, machine_.vga().picture().palette);
    display_->present(text_picture_);
    return true;
}

bool Presenter::snap(const std::string& path)
{
    std::string error;
    bool ok;
    if (!graphics_ && text_) {
        text_->draw(&text_picture_, machine_.vga().picture().palette);
        ok = write_picture(text_picture_, path, &error);
    } else {
        ok = screen_.snap(machine_.vga(), path, &error);
    }
    if (!ok) note("snap %s: %s", path.c_str(), error.c_str());
    return ok;
}

}  // namespace pc
