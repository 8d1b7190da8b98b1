#include "pc/host/glove_sim.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "pc/host/line_reader.h"
#include "pc/host/notes.h"

namespace pc {

namespace {

constexpr double two_pi = 6.283185307179586;

int rounded(double v) { return static_cast<int>(std::lround(v)); }

// A bend that rises from 0 to 3 in the first quarter of its span, holds, and
// falls back in the last quarter; u runs from 0 to 1.
int bend(double u)
{
    const double ramp = std::fmin(1.0, std::fmin(u * 4.0, (1.0 - u) * 4.0));
    return rounded(3.0 * std::fmax(0.0, ramp));
}

// One integer field of a sample line; false when it is not a number from
// -128 to 255.
bool read_field(const char*& p, int* out)
{
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 0);
    if (end == p || errno || v < -128 || v > 255) return false;
    if (*end && *end != ' ' && *end != '\t' && *end != '\r') return false;
    p = end;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

GloveBytes glove_bytes(const GloveSample& s)
{
    GloveBytes b;
    b.x = static_cast<int8_t>(s.x);
    b.y = static_cast<int8_t>(s.y);
    b.z = static_cast<int8_t>(s.z);
    b.rot = static_cast<uint8_t>(s.rot);
    b.fingers = static_cast<uint8_t>(s.fingers);
    b.keys = static_cast<uint8_t>(s.keys);
    return b;
}

GloveSample wave_sample(uint64_t t_ns)
{
    // A real glove reports about fifty times a second and holds each
    // reading in between; so does this one.
    const uint64_t held = t_ns - t_ns % GloveSim::file_line_ns;
    const double t = static_cast<double>(held) * 1e-9;
    GloveSample g;
    // A slow figure-eight in front of the eye, reaching in and out, so that
    // the hand stays in view of a world around the origin: across in 8 s,
    // up and down twice meanwhile, in and out in 16 s.
    g.x = rounded(30.0 * std::sin(two_pi * t / 8.0));
    g.y = rounded(-8.0 + 12.0 * std::sin(two_pi * t / 4.0));
    g.z = rounded(8.0 + 12.0 * std::sin(two_pi * t / 16.0));
    g.rot = rounded(1.0 + 1.4 * std::sin(two_pi * t / 6.0));
    // A 9 s cycle of gestures, each for 2 s with an open hand between them:
    // a fist, pointing with the index finger, a half-closed grab.
    const double phase = std::fmod(t, 9.0);
    const int slot = static_cast<int>(phase / 3.0);
    const double into = std::fmod(phase, 3.0) - 1.0;
    const int b = into < 0 ? 0 : bend(into / 2.0);
    int bends[4] = {0, 0, 0, 0};
    if (slot == 0) bends[0] = bends[1] = bends[2] = bends[3] = b;
    else if (slot == 1) bends[0] = bends[2] = bends[3] = b;
    else bends[0] = bends[1] = bends[2] = bends[3] = std::min(b, 2);
    g.fingers = pack_fingers(bends[0], bends[1], bends[2], bends[3]);
    g.keys = 0xFF;
    return g;
}

namespace {

constexpr const char* bad_sample = "not six numbers x y z rot fingers keys from -128 to 255";

// One line of a sample file: a sample, nothing (blank or comment), or bad.
enum class SampleLine { sample, nothing, bad };
SampleLine parse_sample_line(const std::string& line, GloveSample* g)
{
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p || *p == '#' || *p == '\r') return SampleLine::nothing;
    int* fields[6] = {&g->x, &g->y, &g->z, &g->rot, &g->fingers, &g->keys};
    bool ok = true;
    for (int* f : fields) ok = ok && read_field(p, f);
    while (ok && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    // A NUL byte inside the line ends the C string early: bad as well.
    if (!ok || *p || static_cast<size_t>(p - line.c_str()) != line.size()) return SampleLine::bad;
    return SampleLine::sample;
}

}  // namespace

std::vector<GloveSample> GloveSim::parse_samples(const std::string& text,
                                                 const std::function<void(const std::string&)>& error)
{
    std::vector<GloveSample> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        GloveSample g;
        switch (parse_sample_line(line, &g)) {
        case SampleLine::sample: out.push_back(g); break;
        case SampleLine::nothing: break;
        case SampleLine::bad: error("line " + std::to_string(number) + ": " + bad_sample); break;
        }
    }
    return out;
}

GloveSim GloveSim::from_samples(std::vector<GloveSample> samples)
{
    GloveSim sim(samples.empty() ? Kind::still : Kind::file);
    sim.samples_ = std::move(samples);
    return sim;
}

GloveSim GloveSim::from_setting(const std::string& setting, const char* variable)
{
    if (setting == "still") return GloveSim(Kind::still);
    if (setting == "none") return GloveSim(Kind::none);
    if (setting == "gamepad") return GloveSim(Kind::gamepad);
    if (setting == "mouse") return GloveSim(Kind::mouse);
    if (setting.rfind("file:", 0) != 0) return GloveSim(Kind::wave);
    const std::string path = setting.substr(5);
    const std::string shown = excerpt(setting);
    std::string error;
    auto reader = LineReader::open(path, &error);
    if (!reader) {
        note("%s='%s': %s; the glove is held still", variable, shown.c_str(), error.c_str());
        return GloveSim(Kind::still);
    }
    // Read a line at a time, up to a bound: a file cannot take more memory
    // than max_samples readings (over twenty minutes of motion).
    std::vector<GloveSample> samples;
    int reports = 0;
    const auto report = [&](const std::string& e) {
        if (++reports <= 20)
            note("%s='%s': %s (skipped)", variable, shown.c_str(), e.c_str());
        else if (reports == 21)
            note("%s='%s': more bad lines; the rest are skipped without a word", variable, shown.c_str());
    };
    std::string line;
    bool too_long = false;
    while (reader->next(&line, &too_long)) {
        const std::string at = "line " + std::to_string(reader->number()) + ": ";
        GloveSample g;
        if (too_long) {
            report(at + "longer than " + std::to_string(LineReader::default_max_line) + " bytes");
            continue;
        }
        switch (parse_sample_line(line, &g)) {
        case SampleLine::sample: samples.push_back(g); break;
        case SampleLine::nothing: break;
        case SampleLine::bad: report(at + bad_sample + ": '" + excerpt(line) + "'"); break;
        }
        if (samples.size() >= max_samples) {
            note("%s='%s': more than %zu samples; the rest of the file is left out", variable, shown.c_str(), max_samples);
            break;
        }
    }
    if (!reader->error().empty())
        note("%s='%s': %s; the file is read up to there", variable, shown.c_str(), reader->error().c_str());
    if (samples.empty())
        note("%s='%s': no glove samples in the file; the glove is held still", variable, setting.c_str());
    return from_samples(std::move(samples));
}

bool GloveSim::present() const { return kind_ != Kind::none || (override_ && override_()); }

GloveSample GloveSim::sample(uint64_t t_ns) const
{
    if (override_)
        if (std::optional<GloveSample> s = override_()) return *s;
    switch (kind_) {
    case Kind::wave: return wave_sample(t_ns);
    case Kind::file:
        if (!samples_.empty()) return samples_[(t_ns / file_line_ns) % samples_.size()];
        return GloveSample{};
    case Kind::gamepad:
    case Kind::mouse:
        if (live_) return live_->sample(t_ns);
        return GloveSample{};
    case Kind::still:
    case Kind::none:
    default: return GloveSample{};
    }
}

}  // namespace pc
