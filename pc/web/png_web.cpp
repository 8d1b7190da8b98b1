// PNG pictures in the browser: the page encodes them through a canvas and
// puts the file in the folder when it is done (a moment later).
#include <cstdint>
#include <vector>

#include "pc/host/snapshot.h"
#include "pc/web/rgba.h"

extern "C" void deskvr_web_encode_png(const uint8_t* rgba, int width, int height, const char* path);

namespace pc {

bool write_png(const Picture& pic, const std::string& path, std::string*)
{
    std::vector<uint8_t> rgba;
    picture_rgba(pic, &rgba);
    deskvr_web_encode_png(rgba.data(), pic.width, pic.height, path.c_str());
    return true;
}

bool write_png_rgb(const RgbPicture& pic, const std::string& path, std::string*)
{
    std::vector<uint8_t> rgba;
    rgb_rgba(pic, &rgba);
    deskvr_web_encode_png(rgba.data(), pic.width, pic.height, path.c_str());
    return true;
}

}  // namespace pc
