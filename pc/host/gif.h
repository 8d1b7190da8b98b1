// Animated GIF of the PC's pages: 256 colours from the DAC, exactly as the
// monitor shows them, each frame only the part that changed, looping. A
// composed stereo picture is written in its own colours when it has no more
// than 256, else in a fixed palette (gif_fixed_palette).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/host/rgb_picture.h"
#include "pc/picture.h"

namespace pc {

// One frame as a GIF holds it: colour indices and the 256 colours they
// stand for, eight bits a channel.
struct GifFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 768> colours{};
    int exact_colours = 0;  // of a true-colour picture in its own colours: how many

    const uint8_t* colour_at(size_t i) const { return &colours[pixels[i] * 3]; }
};

// The page with its DAC colours widened to eight bits, as the monitor shows them.
void gif_frame_of(const Picture& page, GifFrame* out);

// A true-colour picture in at most 256 colours. Its own colours when it has
// no more (indices kept from `out` as it was where they still fit, so that
// frames after it change only where the picture does): true. Otherwise each
// pixel the nearest colour of the fixed palette: false.
bool gif_frame_of(const RgbPicture& picture, GifFrame* out);

// The fixed palette: 6 levels of red, 7 of green and 6 of blue, evenly
// spaced from 0 to 255 (252 colours; the last 4 entries black).
const std::array<uint8_t, 768>& gif_fixed_palette();

class GifEncoder {
public:
    // A GIF of frames of this size shown at `aspect_w`:`aspect_h`; its header
    // (the first frame's colours, and the pixel aspect byte that says how
    // much taller than wide a pixel is: 320x200 and 640x350 fill 4:3) comes
    // with the first frame.
    void begin(int width, int height, int aspect_w = 4, int aspect_h = 3);
    // One page, or one frame, shown for `delay_cs` hundredths of a second.
    // The bytes made so far are in bytes(), to be taken away with take().
    void frame(const Picture& page, int delay_cs);
    void frame(const GifFrame& frame, int delay_cs);
    // The trailer (nothing when no frame came: there is no file to end).
    void finish();
    bool started() const { return have_last_; }

    const std::vector<uint8_t>& bytes() const { return out_; }
    void take(std::vector<uint8_t>* into);

    // The pixel aspect byte for a picture that fills `aspect_w`:`aspect_h`.
    static uint8_t aspect_byte(int width, int height, int aspect_w = 4, int aspect_h = 3);

private:
    void header(const std::array<uint8_t, 768>& colours);
    void image(const GifFrame& frame, int x0, int y0, int w, int h);

    std::vector<uint8_t> out_;
    int width_ = 0, height_ = 0, aspect_w_ = 4, aspect_h_ = 3;
    GifFrame last_, page_;
    bool have_last_ = false;
    std::array<uint8_t, 768> global_{};
};

// The smallest wait between frames the file holds: viewers slow shorter
// ones down to a tenth of a second.
constexpr int gif_min_delay_cs = 2;

}  // namespace pc
