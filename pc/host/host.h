// Where the PC meets Linux: settings, the window or headless display, the
// terminal, input scripts, snapshots and the watchdog. The machine calls
// these from the program's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/host/settings.h"
#include "pc/lpt.h"

namespace pc {

class Machine;
class GloveSim;

// One glove sample as a script sets it (x y z rot fingers keys).
struct GloveSample {
    int x = 0, y = 0, z = 0, rot = 0, fingers = 0, keys = 0xFF;
};

class Host {
public:
    explicit Host(Machine& machine);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const Settings& settings() const { return settings_; }

    // The program's thread lets time pass: events, script lines, the picture.
    void service();
    // The program asks whether a key is waiting, or (`waiting`) waits for one.
    void key_query(bool waiting = false);
    // The program took a key from the buffer.
    void key_taken();
    // The program read the mouse's position and buttons.
    void mouse_read();

    // The video mode changes: a graphics mode makes the window appear (false
    // when no picture can be shown), text mode makes it go.
    bool video_mode(bool graphics);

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

    // Window gone, terminal restored; safe to call more than once.
    void shutdown();

private:
    struct Impl;
    Settings settings_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
