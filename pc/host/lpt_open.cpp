/*
 * Turns the setting into a device for the port, falling back to an empty one so that the caller
 * always gets an object.
 */
#include "pc/host/lpt_open.h"

#include "pc/host/notes.h"
#include "pc/power_glove.h"

namespace pc {

std::unique_ptr<LptBackend> open_lpt_backend(const std::string& setting, GloveSim glove, Timeline& clock)
{
    if (setting == "none" || glove.kind() == GloveSim::Kind::none) return std::make_unique<NoLptDevice>();
    if (setting == "glove") {
        // The lambdas copy the glove but refer to the clock, which must outlive the device.
        return std::make_unique<PowerGlove>([glove, &clock] { return glove_bytes(glove.sample(clock.now())); },
                                            [&clock] { return clock.now(); });
    }
    std::string error;
    auto port = open_outside_lpt(setting, &error);
    if (!port) {
        note("DESKVR_LPT1='%s': %s; nothing attached", setting.c_str(), error.c_str());
        return std::make_unique<NoLptDevice>();
    }
    return port;
}

}  // namespace pc
