// A Power Glove on the parallel port, answering its clocked protocol: the
// clock on data bit 0, the latch on bit 1, its data line on status bit 0x10.
// A latch pulse loads the next byte (on its rising edge), each clock pulse
// shifts the next bit out, most significant first. Once woken and sent the high-resolution mode
// command it answers with packets (header 0xA0, then x y z rot fingers keys
// gstat1 gstat2) at its sample rate, and 0x3F between them; before that it
// sends no header.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/lpt.h"

namespace pc {

struct GloveBytes {
    int8_t x = 0, y = 0, z = 0;
    uint8_t rot = 0, fingers = 0, keys = 0xFF;
};

class PowerGlove : public LptBackend {
public:
    static constexpr uint64_t sample_ns = 16'666'667;  // 60 samples a second
    static constexpr uint8_t not_ready = 0x3F;

    // `sample` gives the glove's state at a host time; `now` the host time.
    PowerGlove(std::function<GloveBytes()> sample, std::function<uint64_t()> now);

    void data(uint8_t value) override;
    uint8_t status() override;

    bool high_resolution() const { return hires_; }

private:
    void load_next_byte();

    std::function<GloveBytes()> sample_;
    std::function<uint64_t()> now_;
    uint8_t lines_ = 0;
    uint8_t shift_ = 0;
    bool hires_ = false;
    uint64_t command_bits_ = 0;  // bits received on the latch line, newest lowest
    std::array<uint8_t, 9> packet_{};
    int next_byte_ = 9;          // 9: no packet being read
    uint64_t last_slot_ = 0;    // the sample period of the last packet sent
    bool sent_once_ = false;
};

}  // namespace pc
