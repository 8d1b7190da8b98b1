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

// PNG files, indexed and in true colour (composed stereo pictures): each
// platform encodes them its own way.
bool write_png(const Picture& picture, const std::string& path, std::string* error);
bool write_png_rgb(const RgbPicture& picture, const std::string& path, std::string* error);

}  // namespace pc
