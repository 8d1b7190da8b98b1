#include "pc/host/host.h"

#include "pc/machine.h"

namespace pc {

struct Host::Impl {
    Machine& machine;
};

Host::Host(Machine& machine) : settings_(Settings::from_environment()), impl_(new Impl{machine}) {}
Host::~Host() = default;
void Host::service() {}
void Host::key_query() {}
void Host::key_taken() {}
void Host::mouse_read() {}
bool Host::video_mode(bool) { return true; }
std::optional<GloveSample> Host::script_glove() const { return std::nullopt; }
bool Host::snap(const std::string&) { return false; }
void Host::shutdown() {}

}  // namespace pc
