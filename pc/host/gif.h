// Animated GIF of the PC's pages: 256 colours from the DAC, exactly as the
// monitor shows them, each frame only the part that changed, looping.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/picture.h"

namespace pc {

class GifEncoder {
public:
    // A GIF of pages of this size; its header (the first page's colours, and
    // the pixel aspect byte that says how much taller than wide a pixel is:
    // 320x200 and 640x350 fill 4:3) comes with the first frame.
    void begin(int width, int height);
    // One page shown for `delay_cs` hundredths of a second. The bytes made
    // so far are in bytes(), to be taken away with take().
    void frame(const Picture& page, int delay_cs);
    // The trailer (nothing when no frame came: there is no file to end).
    void finish();
    bool started() const { return have_last_; }

    const std::vector<uint8_t>& bytes() const { return out_; }
    void take(std::vector<uint8_t>* into);

    // The pixel aspect byte for a page that fills a 4:3 picture.
    static uint8_t aspect_byte(int width, int height);

private:
    void header(const std::array<uint8_t, 768>& palette);
    void colour_table(const std::array<uint8_t, 768>& palette);
    void image(const Picture& page, int x0, int y0, int w, int h);

    std::vector<uint8_t> out_;
    int width_ = 0, height_ = 0;
    Picture last_;
    bool have_last_ = false;
    std::array<uint8_t, 768> global_{};
};

// The smallest wait between frames the file holds: viewers slow shorter
// ones down to a tenth of a second.
constexpr int gif_min_delay_cs = 2;

}  // namespace pc
