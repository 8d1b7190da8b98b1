// Where a desktop user keeps pictures, and the video recordings FFmpeg's
// libraries make.
#pragma once

#include <memory>
#include <string>

#include "pc/host/recorder.h"
#include "pc/host/settings.h"

namespace pc {

// The XDG pictures folder (user-dirs.dirs), else ~/Pictures.
std::string pictures_folder();

// An MP4 (H.264) or WebM (VP9) recording of `width` x `height` frames, each
// the picture as the window shows it through `filter`; its frames keep
// their times to the millisecond. Frames are encoded on a thread of the
// sink's own; with `keep_every_frame` (virtual pace) the program waits for
// room in its queue, else a frame the encoder has no room for is left out
// and counted. Null with the reason in `error`.
std::unique_ptr<RecordingSink> open_video_recording(const std::string& path, Settings::Record kind, int width,
                                                    int height, Settings::Filter filter, bool keep_every_frame,
                                                    std::string* error);

}  // namespace pc
