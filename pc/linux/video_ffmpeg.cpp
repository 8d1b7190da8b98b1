// Video recordings through FFmpeg's libraries: each frame the picture as
// the window shows it, turned to YUV and encoded as H.264 in MP4 or VP9 in
// WebM, on a millisecond time base so that frames keep the programs' times.
// The encoding runs on one thread of its own, fed through a short queue, so
// that the program keeps its pace while a frame is made.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "pc/host/captures.h"
#include "pc/linux/pictures.h"

namespace pc {

namespace {

std::string av_message(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

class VideoSink : public RecordingSink {
public:
    VideoSink(std::string path, int width, int height, Settings::Filter filter, bool keep_every_frame)
        : path_(std::move(path)), part_(partial_name(path_)), width_(width), height_(height), filter_(filter),
          keep_all_(keep_every_frame)
    {
    }

    ~VideoSink() override
    {
        stop_worker();
        close();
        if (!done_) {
            std::error_code ec;
            std::filesystem::remove(part_, ec);
        }
    }

    bool open(Settings::Record kind, std::string* error)
    {
        av_log_set_level(AV_LOG_ERROR);  // the encoders' chatter is not the user's
        const bool mp4 = kind == Settings::Record::mp4;
        int r = avformat_alloc_output_context2(&format_, nullptr, mp4 ? "mp4" : "webm", part_.c_str());
        if (r < 0 || !format_) return fail(error, "no " + std::string(mp4 ? "MP4" : "WebM") + " writer", r);
        const AVCodec* codec = avcodec_find_encoder(mp4 ? AV_CODEC_ID_H264 : AV_CODEC_ID_VP9);
        if (!codec) return fail(error, mp4 ? "no H.264 encoder in this FFmpeg" : "no VP9 encoder in this FFmpeg", 0);
        stream_ = avformat_new_stream(format_, nullptr);
        codec_ = avcodec_alloc_context3(codec);
        if (!stream_ || !codec_) return fail(error, "out of memory", 0);
        codec_->width = width_;
        codec_->height = height_;
        codec_->time_base = AVRational{1, 1000};
        codec_->framerate = AVRational{70, 1};  // at most a frame per retrace
        codec_->pix_fmt = AV_PIX_FMT_YUV420P;
        codec_->thread_count = 1;  // the encoder's own thread is the one below
        codec_->gop_size = 140;
        codec_->colorspace = AVCOL_SPC_SMPTE170M;
        codec_->color_range = AVCOL_RANGE_MPEG;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Fast enough to keep up with the program, close to the picture.
        if (mp4) {
            av_opt_set(codec_->priv_data, "preset", "veryfast", 0);
            av_opt_set(codec_->priv_data, "crf", "18", 0);
        } else {
            codec_->bit_rate = 0;
            av_opt_set(codec_->priv_data, "deadline", "realtime", 0);
            av_opt_set_int(codec_->priv_data, "cpu-used", 8, 0);
            av_opt_set_int(codec_->priv_data, "crf", 24, 0);
            av_opt_set_int(codec_->priv_data, "row-mt", 1, 0);
        }
        if ((r = avcodec_open2(codec_, codec, nullptr)) < 0) return fail(error, "the encoder will not start", r);
        if ((r = avcodec_parameters_from_context(stream_->codecpar, codec_)) < 0) return fail(error, "", r);
        stream_->time_base = codec_->time_base;
        if ((r = avio_open(&format_->pb, part_.c_str(), AVIO_FLAG_WRITE)) < 0) return fail(error, "", r);
        if ((r = avformat_write_header(format_, nullptr)) < 0) return fail(error, "", r);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) return fail(error, "out of memory", 0);
        frame_->format = codec_->pix_fmt;
        frame_->width = width_;
        frame_->height = height_;
        if ((r = av_frame_get_buffer(frame_, 0)) < 0) return fail(error, "", r);
        scaler_ = sws_getContext(width_, height_, AV_PIX_FMT_RGB24, width_, height_, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
        if (!scaler_) return fail(error, "no colour converter", 0);
        for (int i = 0; i <= queue_frames; ++i) spare_.push_back(std::make_unique<Job>());
        worker_ = std::thread([this] { run(); });
        return true;
    }

    // The frame goes into the queue for the encoder's thread. A full queue
    // waits when every frame is to be kept (virtual pace, the recording's
    // end); otherwise the frame is left out and counted, the one before it
    // then shown until the next.
    bool add(const Picture& page, const RgbPicture* composed, uint64_t begin_ns, uint64_t end_ns,
             std::string* error) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queue_.size() >= queue_frames) {
            if (!keep_all_ && worker_error_.empty()) {
                ++dropped_;
                return true;
            }
            room_.wait(lock, [this] { return queue_.size() < queue_frames || !worker_error_.empty(); });
        }
        if (!worker_error_.empty()) {
            *error = worker_error_;
            return false;
        }
        std::unique_ptr<Job> job = std::move(spare_.back());
        spare_.pop_back();
        lock.unlock();
        job->stereo = composed != nullptr;
        if (composed) job->composed = *composed;
        else job->page = page;
        job->begin = static_cast<int64_t>(begin_ns / 1'000'000);
        job->end = static_cast<int64_t>(end_ns / 1'000'000);
        lock.lock();
        queue_.push_back(std::move(job));
        wake_.notify_one();
        return true;
    }

    int dropped() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return dropped_;
    }

    void ending() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keep_all_ = true;
    }

    bool finish(std::string* error) override
    {
        stop_worker();
        if (!worker_error_.empty()) return fail(error, worker_error_, 0);
        if (last_pts_ < 0) return fail(error, "nothing was shown", 0);
        int r = avcodec_send_frame(codec_, nullptr);
        if (r < 0 || !drain(error)) return r < 0 ? fail(error, "", r) : false;
        if ((r = av_write_trailer(format_)) < 0) return fail(error, "", r);
        r = avio_closep(&format_->pb);
        if (r < 0) return fail(error, "", r);
        std::error_code ec;
        std::filesystem::rename(part_, path_, ec);
        if (ec) {
            *error = ec.message();
            return false;
        }
        done_ = true;
        return true;
    }

    uint64_t min_frame_ns() const override { return 1'000'000; }

private:
    // A frame waiting for the encoder: the page, or the composed stereo picture.
    struct Job {
        Picture page;
        RgbPicture composed;
        bool stereo = false;
        int64_t begin = 0, end = 0;  // ms since the recording began
    };
    static constexpr int queue_frames = 24;  // about a third of a second at the retrace rate

    // The encoder's thread: frames in order until the queue is closed and
    // empty; after a failure the rest are taken and left.
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            std::unique_ptr<Job> job = std::move(queue_.front());
            queue_.pop_front();
            const bool failed = !worker_error_.empty();
            lock.unlock();
            std::string error;
            const bool ok = failed || encode_job(*job, &error);
            lock.lock();
            if (!ok) worker_error_ = error.empty() ? "the encoder failed" : error;
            spare_.push_back(std::move(job));
            room_.notify_all();
        }
    }

    void stop_worker()
    {
        if (!worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    bool encode_job(const Job& job, std::string* error)
    {
        if (job.stereo) {
            shown_picture(job.composed, width_, height_, filter_, &shown_);
        } else {
            to_rgb(job.page, &rgb_);
            shown_picture(rgb_, width_, height_, filter_, &shown_);
        }
        durations_[job.begin] = std::max<int64_t>(1, job.end - job.begin);
        return encode(job.begin, error);
    }

    bool fail(std::string* error, const std::string& what, int code)
    {
        *error = what;
        if (code < 0) *error += (what.empty() ? "" : ": ") + av_message(code);
        return false;
    }

    bool encode(int64_t pts, std::string* error)
    {
        int r = av_frame_make_writable(frame_);
        if (r < 0) return fail(error, "", r);
        const uint8_t* src[1] = {shown_.rgb.data()};
        const int stride[1] = {width_ * 3};
        sws_scale(scaler_, src, stride, 0, height_, frame_->data, frame_->linesize);
        frame_->pts = pts;
        last_pts_ = pts;
        if ((r = avcodec_send_frame(codec_, frame_)) < 0) return fail(error, "", r);
        return drain(error);
    }

    bool drain(std::string* error)
    {
        for (;;) {
            int r = avcodec_receive_packet(codec_, packet_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return fail(error, "", r);
            // Each frame is shown for its own time, the last one to the end.
            if (auto d = durations_.find(packet_->pts); d != durations_.end()) {
                packet_->duration = d->second;
                durations_.erase(d);
            }
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            r = av_interleaved_write_frame(format_, packet_);
            if (r < 0) return fail(error, "", r);
        }
    }

    void close()
    {
        if (scaler_) sws_freeContext(scaler_);
        scaler_ = nullptr;
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        if (format_) {
            if (format_->pb) avio_closep(&format_->pb);
            avformat_free_context(format_);
            format_ = nullptr;
        }
    }

    std::string path_, part_;
    int width_, height_;
    Settings::Filter filter_;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    RgbPicture rgb_, shown_;
    int64_t last_pts_ = -1;
    std::map<int64_t, int64_t> durations_;  // of the frames in the encoder, by their times (ms)
    bool done_ = false;

    // Shared with the encoder's thread, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_, room_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::vector<std::unique_ptr<Job>> spare_;  // made once: no allocation per frame
    bool keep_all_;
    bool closing_ = false;
    int dropped_ = 0;
    std::string worker_error_;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<RecordingSink> open_video_recording(const std::string& path, Settings::Record kind, int width,
                                                    int height, Settings::Filter filter, bool keep_every_frame,
                                                    std::string* error)
{
    // YUV 4:2:0 wants even sides.
    auto sink = std::make_unique<VideoSink>(path, width & ~1, height & ~1, filter, keep_every_frame);
    if (!sink->open(kind, error)) return nullptr;
    return sink;
}

}  // namespace pc
