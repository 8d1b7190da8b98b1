// The game port (0x201): a write fires the four axis one-shots, a read
// shows them still running (bits 0-3) and the buttons (bits 4-7, 0 while
// pressed). An axis with no stick never times out, as on the real card.
#pragma once

#include <array>
#include <cstdint>

#include "pc/io_device.h"
#include "pc/timeline.h"

namespace pc {

class GamePort : public IoDevice {
public:
    explicit GamePort(const Timeline& clock) : clock_(clock) {}
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // Stick n (0, 1) attached or not; its axes from -1.0 to 1.0 and its two
    // buttons (bit 0, bit 1).
    void set_stick(int n, bool attached, double x = 0, double y = 0, int buttons = 0);

    // One-shot time of an axis at full left/up and full right/down.
    static constexpr uint64_t min_ns = 24'000, max_ns = 1'124'000;

private:
    const Timeline& clock_;
    std::array<bool, 2> attached_{};
    std::array<uint64_t, 4> axis_ns_{};
    std::array<int, 2> buttons_{};
    uint64_t fired_ = 0;
};

}  // namespace pc
