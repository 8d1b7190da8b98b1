/*
 * Turns a stream of pictures into timed frames and writes them as a GIF. Recorder holds one
 * picture back, because its length is known only when a different one arrives or the recording
 * stops; flush then gives it to the sink with its begin and end. GifSink writes to a partial file,
 * which finish renames to the real name. The first failed add is kept in failed_, after which
 * frames are ignored and stop reports the reason.
 */
#include "pc/host/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pc/host/captures.h"
#include "pc/host/gif.h"

namespace pc {

namespace {

class GifSink : public RecordingSink {
public:
    GifSink(std::string path, std::FILE* file, std::string part) : path_(std::move(path)), part_(std::move(part)), file_(file) {}
    ~GifSink() override
    {
        // A file still open here was not finished, so the partial recording is thrown away.
        if (file_) {
            std::fclose(file_);
            std::error_code ec;
            std::filesystem::remove(part_, ec);
        }
    }

    // What is shown: the page in its DAC colours, or in stereo the composed
    // picture in its own colours or, past 256 of them, the fixed palette.
    bool add(const Picture& page, const RgbPicture* composed, uint64_t begin_ns, uint64_t end_ns,
             std::string* error) override
    {
        if (composed) {
            if (!gif_frame_of(*composed, &frame_)) ++approximated_;
        } else {
            gif_frame_of(page, &frame_);
        }
        // The first picture fixes the size for the whole file; a later one of another size fails
        // the recording.
        if (!gif_.started()) {
            if (composed) gif_.begin(frame_.width, frame_.height, composed->aspect_w, composed->aspect_h);
            else gif_.begin(frame_.width, frame_.height);
        } else if (frame_.width != width_ || frame_.height != height_) {
            *error = "the picture changed its size";
            return false;
        }
        width_ = frame_.width;
        height_ = frame_.height;
        // Hundredths from the start, rounded, so that the errors do not add up.
        const auto cs = [](uint64_t ns) { return static_cast<int>((ns + 5'000'000) / 10'000'000); };
        // Both ends are rounded, not the length: 57 to 114 ms gives 11 - 6 = 5, where 57 ms alone
        // would round to 6, and a frame that begins at 114 ms counts from the same 11.
        int delay = cs(end_ns) - cs(begin_ns);
        if (delay < gif_min_delay_cs) delay = gif_min_delay_cs;
        // A GIF stores the delay in 16 bits.
        gif_.frame(frame_, std::min(delay, 65535));
        return drain(error);
    }

    bool finish(std::string* error) override
    {
        gif_.finish();
        // The returns before the close leave file_ open, for the destructor to close and remove.
        if (!gif_.started()) {
            *error = "nothing was shown";
            return false;
        }
        if (!drain(error)) return false;
        // fclose writes out what is still buffered, so its failure means an incomplete file. file_
        // is cleared either way, as the destructor must not close it twice.
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        std::error_code ec;
        if (!closed) {
            *error = std::strerror(errno);
            std::filesystem::remove(part_, ec);
            return false;
        }
        // Renamed only after a good close, so a half-written recording does not get the real name.
        std::filesystem::rename(part_, path_, ec);
        if (ec) {
            *error = ec.message();
            std::filesystem::remove(part_, ec);
            return false;
        }
        return true;
    }

    uint64_t min_frame_ns() const override { return gif_min_delay_cs * 10'000'000ull; }
    int approximated() const override { return approximated_; }

private:
    bool drain(std::string* error)
    {
        gif_.take(&bytes_);
        if (!bytes_.empty() && std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
            *error = std::strerror(errno);
            return false;
        }
        return true;
    }

    std::string path_, part_;
    std::FILE* file_;
    GifEncoder gif_;
    GifFrame frame_;
    int approximated_ = 0;
    std::vector<uint8_t> bytes_;
    int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<RecordingSink> open_gif_recording(const std::string& path, std::string* error)
{
    const std::string part = partial_name(path);
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        *error = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<GifSink>(path, f, part);
}

Recorder::Recorder(std::unique_ptr<RecordingSink> sink, std::string path, uint64_t now_ns)
    : sink_(std::move(sink)), path_(std::move(path)), start_(now_ns)
{
}

void Recorder::frame(const Picture& page, const RgbPicture* composed, uint64_t now_ns)
{
    if (!sink_ || !failed_.empty() || !page.graphics) return;
    const bool stereo = composed != nullptr;
    // The same picture again only lasts longer. Height needs no test, as it follows from equal
    // bytes and equal width.
    if (have_pending_ && stereo == pending_stereo_ &&
        (stereo ? composed->rgb == pending_rgb_.rgb && composed->width == pending_rgb_.width
                : page.pixels == pending_.pixels && page.palette == pending_.palette && page.width == pending_.width))
        return;
    // The recording's time begins with its first picture.
    if (!have_pending_ && frames_ == 0) start_ = now_ns;
    const uint64_t at = now_ns - start_;
    // A frame too soon after the one held takes its place, at its time.
    if (!have_pending_) {
        pending_at_ = at;
    } else if (at >= pending_at_ + sink_->min_frame_ns()) {
        // With a minimum of 20 ms and a picture held since 0, one at 10 ms replaces it but keeps
        // the start 0; a different one at 30 ms sends it off as 0 to 30 ms.
        flush(at);
        pending_at_ = at;
    }
    pending_ = page;
    pending_stereo_ = stereo;
    if (stereo) pending_rgb_ = *composed;
    have_pending_ = true;
}

// The held picture stays pending; the caller replaces or clears it. A sink must give a reason when
// add fails, since a non-empty failed_ is what marks the failure.
void Recorder::flush(uint64_t end_ns)
{
    if (!sink_ || !have_pending_ || !failed_.empty()) return;
    std::string error;
    if (!sink_->add(pending_, pending_stereo_ ? &pending_rgb_ : nullptr, pending_at_, end_ns, &error)) failed_ = error;
    else ++frames_;
}

bool Recorder::stop(uint64_t now_ns, std::string* error)
{
    if (!sink_) return failed_.empty();
    uint64_t end = now_ns - start_;
    // A picture that came just before the stop still gets the sink's shortest time.
    if (have_pending_ && end < pending_at_ + sink_->min_frame_ns()) end = pending_at_ + sink_->min_frame_ns();
    sink_->ending();  // the last picture is in the file, whatever came before
    flush(end);
    have_pending_ = false;
    bool ok = failed_.empty();
    // After a failed write the sink is not finished, only destroyed below.
    if (!ok) *error = failed_;
    else ok = sink_->finish(error);
    // Taken before the sink goes, since counts falls back on these copies afterwards.
    dropped_ = sink_->dropped();
    approximated_ = sink_->approximated();
    sink_.reset();  // a partial file goes with it
    return ok;
}

}  // namespace pc
