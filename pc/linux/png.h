// PNG files through libpng: the platform's writers of snapshot.h, and
// readers of what they write, for tests and tools.
#pragma once

#include <string>

#include "pc/host/rgb_picture.h"
#include "pc/picture.h"

namespace pc {

// Reads an 8-bit indexed PNG (as write_png makes them) back: pixels and
// palette (in 6-bit DAC values).
bool read_png(const std::string& path, Picture* picture, std::string* error);
// Reads an 8-bit RGB PNG (as write_png_rgb makes them) back.
bool read_png_rgb(const std::string& path, RgbPicture* picture, std::string* error);

}  // namespace pc
