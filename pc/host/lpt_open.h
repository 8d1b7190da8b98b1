// What DESKVR_LPT1 puts on the printer port's cable: the simulated glove,
// nothing, or a parallel device of the platform's.
#pragma once

#include <memory>
#include <string>

#include "pc/host/glove_sim.h"
#include "pc/lpt.h"
#include "pc/timeline.h"

namespace pc {

// `glove` is the glove a simulated parallel glove reads, on `clock`; a
// device that cannot be had is noted in one line, and nothing is attached.
std::unique_ptr<LptBackend> open_lpt_backend(const std::string& setting, GloveSim glove, Timeline& clock);
// The platform's parallel device for `setting`; null with `error` set.
// Each platform defines it.
std::unique_ptr<LptBackend> open_outside_lpt(const std::string& setting, std::string* error);

}  // namespace pc
