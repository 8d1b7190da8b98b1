// Recordings of what the monitor shows, at the programs' own frame times
// on the PC's clock: a frame is held until the next one differs, and then
// goes to the file with how long it was shown. In virtual pace a run
// records the same frames at the same times on any machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/host/rgb_picture.h"
#include "pc/picture.h"

namespace pc {

// Where the frames go: a GIF, or a video through the platform's encoder.
class RecordingSink {
public:
    virtual ~RecordingSink() = default;
    // One frame shown from `begin_ns` to `end_ns` after the recording began:
    // the PC's page and, in stereo, the composed picture (else null).
    virtual bool add(const Picture& page, const RgbPicture* composed, uint64_t begin_ns, uint64_t end_ns,
                     std::string* error) = 0;
    // The file is complete under its name, or removed; false with the reason.
    virtual bool finish(std::string* error) = 0;
    // The shortest time a frame is held for: frames closer than this are
    // taken together (the later picture).
    virtual uint64_t min_frame_ns() const = 0;
    // Frames taken but left out of the file: the sink's encoder could not
    // keep up with the program.
    virtual int dropped() const { return 0; }
    // Frames in the file in colours near, not equal, to the picture's (a
    // stereo GIF past 256 colours).
    virtual int approximated() const { return 0; }
    // The recording ends: the frames still to come are all kept.
    virtual void ending() {}
};

// The GIF sink: the pages in their DAC colours, a stereo picture in its
// own colours up to 256 and else in the fixed palette; a recording that
// changes to a picture of another size ends there.
std::unique_ptr<RecordingSink> open_gif_recording(const std::string& path, std::string* error);

// What a recording took: frames handed to the file, those it left out,
// and those in approximate colours.
struct RecordingCounts {
    int frames = 0, dropped = 0, approximated = 0;
};

class Recorder {
public:
    Recorder(std::unique_ptr<RecordingSink> sink, std::string path, uint64_t now_ns);
    // What the monitor shows at `now_ns`; the same picture again changes
    // nothing.
    void frame(const Picture& page, const RgbPicture* composed, uint64_t now_ns);
    // Ends the recording at `now_ns`; false with the reason when the file
    // could not be made whole.
    bool stop(uint64_t now_ns, std::string* error);

    const std::string& path() const { return path_; }
    // Frames handed to the file, and of those the ones it had to leave out.
    int frames() const { return frames_; }
    int dropped() const { return sink_ ? sink_->dropped() : dropped_; }
    int approximated() const { return sink_ ? sink_->approximated() : approximated_; }
    RecordingCounts counts() const { return {frames_, dropped(), approximated()}; }
    uint64_t elapsed_ns(uint64_t now_ns) const { return now_ns - start_; }
    // A write failed: the recording is to be stopped, with this reason.
    const std::string& failed() const { return failed_; }

private:
    void flush(uint64_t end_ns);

    std::unique_ptr<RecordingSink> sink_;
    std::string path_;
    uint64_t start_;
    Picture pending_;
    RgbPicture pending_rgb_;
    bool pending_stereo_ = false;
    bool have_pending_ = false;
    uint64_t pending_at_ = 0;  // since the start
    int frames_ = 0;
    int dropped_ = 0, approximated_ = 0;  // as the sink last said, once it is gone
    std::string failed_;
};

}  // namespace pc
