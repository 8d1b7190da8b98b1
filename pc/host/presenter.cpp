#include "pc/host/presenter.h"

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
        shown_text_ = ~0ull;
    }
}

bool Presenter::wants_frames() const
{
    return graphics_ && (display_ || settings_.stereo != Settings::Stereo::alternate);
}

bool Presenter::frame()
{
    if (!graphics_) return false;
    if (screen_.in_stereo()) {
        screen_.retrace(machine_.vga(), display_);
        shown_valid_ = false;
        return display_ != nullptr;
    }
    if (!display_) return false;
    // Only a picture that changed is shown again: an idle program's window
    // costs next to nothing.
    Vga& vga = machine_.vga();
    if (shown_valid_ && vga.changes() == shown_changes_) return false;
    shown_changes_ = vga.changes();
    vga.picture_into(&next_);
    if (shown_valid_ && next_.width == shown_.width && next_.height == shown_.height &&
        next_.pixels == shown_.pixels && next_.palette == shown_.palette && next_.graphics == shown_.graphics)
        return false;
    std::swap(shown_, next_);
    shown_valid_ = true;
    display_->present(shown_);
    return true;
}

bool Presenter::text_pending() const { return !graphics_ && text_ && text_->changes() != shown_text_; }

bool Presenter::present_text()
{
    if (!text_pending()) return false;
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
