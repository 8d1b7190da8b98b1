// The Linux platform of the machine: the window or headless display, the
// terminal, the serial and parallel lines, the watchdog and the host's one
// wait on every input source, put together with the shared host's
// presenter, script driver and glove sources. Everything runs on the
// program's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/host/settings.h"
#include "pc/platform.h"

namespace pc {

class Machine;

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
    void wait(uint64_t deadline) override;
    void key_query(bool waiting = false) override;
    void key_taken() override;
    void mouse_read() override;
    bool video_mode(bool graphics) override;
    bool wants_frames() const override;
    void frame() override;
    void end_if_asked() override;
    void shutdown() override;

private:
    struct Impl;
    Settings settings_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
