// Where the PC meets Linux: settings, the window or headless display, the
// terminal, input scripts, the serial and parallel lines, snapshots and the
// watchdog. The Linux platform of the machine: everything runs on the
// program's thread, and the host's one wait takes every input source.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/host/settings.h"
#include "pc/lpt.h"
#include "pc/platform.h"

namespace pc {

class Machine;
class GloveSim;

// One glove sample as a script sets it (x y z rot fingers keys).
struct GloveSample {
    int x = 0, y = 0, z = 0, rot = 0, fingers = 0, keys = 0xFF;
};

class Host : public Platform {
public:
    explicit Host(Machine& machine);
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const Settings& settings() const { return settings_; }

    // Platform
    uint64_t host_ns() override;
    void poll() override;
    bool wait(uint64_t deadline) override;
    void key_query(bool waiting = false) override;
    void key_taken() override;
    void mouse_read() override;
    bool video_mode(bool graphics) override;
    bool wants_frames() const override;
    void frame() override;
    void end_if_asked() override;
    void shutdown() override;

    // The last glove sample a script gave, if any (for the glove simulation).
    std::optional<GloveSample> script_glove() const;
    // The simulated glove's state now: the script's sample when it gave one,
    // else the glove simulation's.
    GloveSample glove_now() const;

    // The glove simulation of DESKVR_GLOVE, with the script's glove lines
    // taking over, for the simulated devices that carry a glove.
    GloveSim glove_sim() const;

    // What DESKVR_LPT1 puts on the parallel port's cable.
    std::unique_ptr<LptBackend> make_lpt_backend();

    // Writes the picture on screen to a .pcx or .png file; false with a
    // message on the error stream when it cannot.
    bool snap(const std::string& path);

private:
    struct Impl;
    Settings settings_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
