// The simulated Power Glove behind the simulated glove box and the
// parallel-port glove: a smooth repeating motion (`wave`), a hand held
// still (`still`), samples replayed from a file (`file:PATH`), or a glove
// moved live by a host gamepad or the window's mouse (`gamepad`, `mouse`,
// pc/host/glove_input.h). A glove line of an input script takes over while
// it is there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/power_glove.h"

namespace pc {

// One glove sample as a script sets it (x y z rot fingers keys).
struct GloveSample {
    int x = 0, y = 0, z = 0, rot = 0, fingers = 0, keys = 0xFF;
};


// A glove moved by a host device: its sample at a time on the machine's
// clock (times never go back).
class LiveGlove {
public:
    virtual ~LiveGlove() = default;
    virtual GloveSample sample(uint64_t t_ns) = 0;
};

class GloveSim {
public:
    enum class Kind { wave, still, file, none, gamepad, mouse };  // none: no glove plugged in
    // The glove sample a script gave, if any; it wins over the simulation.
    using Override = std::function<std::optional<GloveSample>()>;

    // A replayed file shows each of its lines for this long, in a loop.
    static constexpr uint64_t file_line_ns = 20'000'000;
    // A sample file gives at most this many samples (the rest is left out).
    static constexpr size_t max_samples = 65536;

    GloveSim() = default;
    explicit GloveSim(Kind kind) : kind_(kind) {}
    // From a setting word: wave, still, none, gamepad, mouse or file:PATH (a
    // live kind holds still until its source is set with set_live). A file
    // that cannot be read, is not a regular file, or holds no sample, is
    // reported on the error stream in one line
    // naming `variable`, and the glove is held still.
    static GloveSim from_setting(const std::string& setting, const char* variable = "DESKVR_GLOVE");
    // Replays the given samples (none: still).
    static GloveSim from_samples(std::vector<GloveSample> samples);

    void set_override(Override override) { override_ = std::move(override); }
    // The device that moves a gamepad or mouse glove; copies share it.
    void set_live(std::shared_ptr<LiveGlove> live) { live_ = std::move(live); }

    // The glove at t nanoseconds on the machine's clock.
    GloveSample sample(uint64_t t_ns) const;
    // False when no glove is plugged in and no script line stands in for one.
    bool present() const;
    Kind kind() const { return kind_; }

    // Reads the lines of a sample file: "x y z rot fingers keys" each,
    // decimal or 0x hexadecimal, from -128 to 255; blank lines and lines
    // starting with '#' are skipped. A line that does not read is passed to
    // `error` with its number and left out.
    static std::vector<GloveSample> parse_samples(const std::string& text,
                                                  const std::function<void(const std::string&)>& error);

private:
    Kind kind_ = Kind::wave;
    std::vector<GloveSample> samples_;
    Override override_;
    std::shared_ptr<LiveGlove> live_;
};

// The `wave` motion at t nanoseconds, a reading every 20 ms: a figure-eight
// with x within ±30 and y from -20 to 4, z from -4 to 20, the wrist rolling
// a step either way of neutral (1); a fist, pointing and a grab in turn;
// keys 0xFF (none held).
GloveSample wave_sample(uint64_t t_ns);

// A sample as the glove's own bytes on its clocked line.
GloveBytes glove_bytes(const GloveSample& s);

// The fingers byte of four bends 0 (straight) to 3 (bent).
constexpr int pack_fingers(int thumb, int index, int middle, int ring)
{
    return ((thumb & 3) << 6) | ((index & 3) << 4) | ((middle & 3) << 2) | (ring & 3);
}

}  // namespace pc
