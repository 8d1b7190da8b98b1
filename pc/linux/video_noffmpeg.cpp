// A build without FFmpeg's libraries records GIFs only.
#include "pc/linux/pictures.h"

namespace pc {

std::unique_ptr<RecordingSink> open_video_recording(const std::string&, Settings::Record, int, int, Settings::Filter, bool,
                                                    std::string* error)
{
    *error = "this build has no video encoder: install libavcodec-dev, libavformat-dev and libswscale-dev and "
             "configure again (scripts/setup.sh build), or record a GIF (DESKVR_RECORD=gif)";
    return nullptr;
}

}  // namespace pc
