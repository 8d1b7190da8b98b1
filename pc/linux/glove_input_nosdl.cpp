// A Linux build without SDL2 has no live glove sources.
#include <cstdio>

#include "pc/host/glove_input.h"

namespace pc {

// Null for every kind, but only the gamepad and mouse kinds say why on stderr, naming the caller's
// setting or, with none given, the matching DESKVR_GLOVE value.
std::unique_ptr<GloveInput> GloveInput::open(GloveSim& sim, Timeline&, Names names)
{
    if (sim.kind() != GloveSim::Kind::gamepad && sim.kind() != GloveSim::Kind::mouse) return nullptr;
    const std::string setting = names.setting ? names.setting
                                              : sim.kind() == GloveSim::Kind::gamepad ? "DESKVR_GLOVE=gamepad"
                                                                                       : "DESKVR_GLOVE=mouse";
    std::fprintf(stderr, "%s: %s: this build has no SDL2; the glove holds still\n", names.program, setting.c_str());
    return nullptr;
}

// Fails each time: null, with the reason in `error`.
std::unique_ptr<VirtualPad> VirtualPad::attach(std::string* error)
{
    *error = "this build has no SDL2";
    return nullptr;
}

}  // namespace pc
