#include "pc/host/stereo.h"

#include <algorithm>
#include <cmath>

#include "pc/host/display.h"
#include "pc/host/snapshot.h"
#include "pc/host/notes.h"
#include "pc/uart.h"
#include "pc/vga.h"

namespace pc {

namespace {

// Red-cyan matrices after Dubois's least-squares method: rows give the
// anaglyph's red, green and blue from one eye's red, green and blue. They
// keep colours and let little of each eye through the other eye's filter.
// Applied to the 8-bit display values.
constexpr float dubois_left[3][3] = {
    {0.437f, 0.449f, 0.164f},
    {-0.062f, -0.062f, -0.024f},
    {-0.048f, -0.050f, -0.017f},
};
constexpr float dubois_right[3][3] = {
    {-0.011f, -0.032f, -0.007f},
    {0.377f, 0.761f, 0.009f},
    {-0.026f, -0.093f, 1.234f},
};


// Columns [x0, x0 + w) of a picture, read right to left when mirrored.
void take_columns(const Picture& from, int x0, int w, bool mirrored, Picture* to)
{
    to->width = w;
    to->height = from.height;
    to->graphics = true;
    to->palette = from.palette;
    to->pixels.resize(static_cast<size_t>(w) * from.height);
    for (int y = 0; y < from.height; ++y) {
        const uint8_t* src = &from.pixels[static_cast<size_t>(y) * from.width];
        uint8_t* dst = &to->pixels[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) dst[x] = src[mirrored ? x0 + w - 1 - x : x0 + x];
    }
}

}  // namespace

Eye glasses_eye(uint8_t mcr)
{
    if ((mcr & (Uart::mcr_dtr | Uart::mcr_out2 | Uart::mcr_loop)) != Uart::mcr_dtr) return Eye::none;
    return (mcr & Uart::mcr_rts) ? Eye::left : Eye::right;
}

void StereoComposer::reset()
{
    have_left_ = have_right_ = false;
    composing_ = false;
}

bool StereoComposer::retrace(const Picture& shown, Eye glasses, StereoViewer viewer)
{
    const bool mirrored = viewer == StereoViewer::mirror;
    if (mode_ == Settings::Stereo::alternate || !shown.graphics || shown.width < 2 || shown.pixels.empty() ||
        (glasses == Eye::none && !mirrored)) {
        const bool was = composing_;
        reset();
        return was;
    }
    if (mirrored) {
        // The mirror viewer shows the left half to the left eye and the
        // right half, turned round, to the right eye.
        const int half = shown.width / 2;
        take_columns(shown, 0, half, false, &left_);
        take_columns(shown, shown.width - half, half, true, &right_);
        have_left_ = have_right_ = true;
    } else {
        Picture& eye = glasses == Eye::left ? left_ : right_;
        const Picture& other = glasses == Eye::left ? right_ : left_;
        bool& have_other = glasses == Eye::left ? have_right_ : have_left_;
        // The eye sees what it saw before: the composed picture stands.
        if (composing_ && (glasses == Eye::left ? have_left_ : have_right_) && shown.width == eye.width &&
            shown.height == eye.height && shown.pixels == eye.pixels && shown.palette == eye.palette)
            return false;
        take_columns(shown, 0, shown.width, false, &eye);
        // A picture of another size (a mode change) makes no pair.
        if (have_other && (other.width != eye.width || other.height != eye.height)) have_other = false;
        (glasses == Eye::left ? have_left_ : have_right_) = true;
    }
    compose(mirrored);
    composing_ = true;
    return true;
}

void StereoComposer::compose(bool mirrored)
{
    // Until both eyes have been seen, the one seen stands for both.
    const Picture& l = have_left_ ? left_ : right_;
    const Picture& r = have_right_ ? right_ : left_;
    const int w = l.width, h = l.height;
    const bool sbs = mode_ == Settings::Stereo::sbs;
    out_.width = sbs ? 2 * w : w;
    out_.height = h;
    out_.rgb.resize(static_cast<size_t>(out_.width) * h * 3);
    // Each eye's share of the screen: mirror halves keep their own shape.
    const int screen_w = mirrored ? 2 * w : w;
    out_.aspect_w = 4 * w * (sbs ? 2 : 1);
    out_.aspect_h = 3 * screen_w;
    out_.pointer_width = w;

    if (sbs) {
        for (int side = 0; side < 2; ++side) {
            const Picture& p = side ? r : l;
            for (int y = 0; y < h; ++y) {
                const uint8_t* src = &p.pixels[static_cast<size_t>(y) * w];
                uint8_t* dst = &out_.rgb[(static_cast<size_t>(y) * out_.width + side * w) * 3];
                for (int x = 0; x < w; ++x, dst += 3) {
                    const uint8_t* c = &p.palette[src[x] * 3];
                    dst[0] = dac_eight(c[0]);
                    dst[1] = dac_eight(c[1]);
                    dst[2] = dac_eight(c[2]);
                }
            }
        }
        return;
    }
    // Each eye's palette through its matrix, once per colour, in 1/256ths.
    int32_t lc[256][3], rc[256][3];
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) {
            float a = 0, b = 0;
            for (int j = 0; j < 3; ++j) {
                a += dubois_left[k][j] * dac_eight(l.palette[i * 3 + j]);
                b += dubois_right[k][j] * dac_eight(r.palette[i * 3 + j]);
            }
            lc[i][k] = static_cast<int32_t>(std::lround(a * 256));
            rc[i][k] = static_cast<int32_t>(std::lround(b * 256));
        }
    const size_t n = static_cast<size_t>(w) * h;
    uint8_t* dst = out_.rgb.data();
    for (size_t i = 0; i < n; ++i, dst += 3) {
        const int32_t* a = lc[l.pixels[i]];
        const int32_t* b = rc[r.pixels[i]];
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>(std::clamp((a[k] + b[k] + 128) >> 8, 0, 255));
    }
}

Eye StereoScreen::glasses() const
{
    Eye eye = Eye::none;
    for (int i = 0; i < 2 && eye == Eye::none; ++i) eye = glasses_eye(ports_[i]->modem_control());
    return eye;
}

bool StereoScreen::in_stereo() const
{
    if (composer_.composing()) return true;
    if (mode_ == Settings::Stereo::alternate) return false;
    return stereo_viewer() == StereoViewer::mirror || glasses() != Eye::none;
}

void StereoScreen::retrace(const Vga& vga, Display* display, bool again)
{
    // The glasses' line first: a page switched after this reading is seen
    // below as a display start not yet taken, and the frame waits.
    const Eye eye = glasses();
    const StereoViewer viewer = stereo_viewer();
    const bool stereo =
        mode_ != Settings::Stereo::alternate && (eye != Eye::none || viewer == StereoViewer::mirror);
    if (!stereo && !display) {
        // Headless in mono: nothing to show or keep.
        if (composer_.composing()) composer_.reset();
        return;
    }
    vga.picture_into(&shown_);
    bool changed = false;
    if (stereo) {
        // A display start written but not yet taken by the monitor: the
        // page and the glasses' line do not belong together this frame.
        if (vga.start_register() == vga.shown_start()) changed = composer_.retrace(shown_, eye, viewer);
    } else if (composer_.composing()) {
        composer_.reset();
    }
    if (!display) return;
    if (!composer_.composing()) display->present(shown_);
    else if (changed || again) display->present_rgb(composer_.composed());
}

bool StereoScreen::snap(const Vga& vga, const std::string& path, std::string* error) const
{
    const bool png = ends_with_word(path, ".png");
    if (png && composer_.composing() && vga.graphics()) return write_png_rgb(composer_.composed(), path, error);
    return write_picture(vga.picture(true), path, error);
}

}  // namespace pc
