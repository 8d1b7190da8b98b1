// Pictures to files: PCX as the programs' own writer lays it out (8 bits
// per pixel, run-length data, trailing palette of DAC values x 4), and
// indexed PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/rgb_picture.h"
#include "pc/picture.h"

namespace pc {

std::vector<uint8_t> encode_pcx(const Picture& picture);
// Writes by the file's extension (.pcx or .png); false with `error` set.
bool write_picture(const Picture& picture, const std::string& path, std::string* error);
bool write_png(const Picture& picture, const std::string& path, std::string* error);
// Reads an 8-bit indexed PNG (as write_png makes them) back: pixels and
// palette (in 6-bit DAC values). For tests and tools.
bool read_png(const std::string& path, Picture* picture, std::string* error);

// True-colour PNG (composed stereo pictures), and its reader for tests.
bool write_png_rgb(const RgbPicture& picture, const std::string& path, std::string* error);
bool read_png_rgb(const std::string& path, RgbPicture* picture, std::string* error);

}  // namespace pc
