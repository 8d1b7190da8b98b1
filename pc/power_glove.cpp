#include "pc/power_glove.h"

namespace pc {

namespace {
// The high-resolution mode command, 56 bits as the glove receives them.
constexpr uint64_t mode_command = 0x05C10800'02FF01ull;
constexpr uint64_t command_mask = (1ull << 56) - 1;
}  // namespace

PowerGlove::PowerGlove(std::function<GloveBytes()> sample, std::function<uint64_t()> now)
    : sample_(std::move(sample)), now_(std::move(now))
{
}

void PowerGlove::load_next_byte()
{
    if (!hires_) {
        shift_ = 0x00;  // no header in the low-resolution mode
        return;
    }
    if (next_byte_ < 9) {
        shift_ = packet_[next_byte_++];
        return;
    }
    // The glove samples every 60th of a second on its own clock, whenever it
    // is read; each sample goes out once.
    const uint64_t slot = now_() / sample_ns;
    if (sent_once_ && slot == last_slot_) {
        shift_ = not_ready;
        return;
    }
    const GloveBytes g = sample_();
    packet_ = {0xA0,
               static_cast<uint8_t>(g.x),
               static_cast<uint8_t>(g.y),
               static_cast<uint8_t>(g.z),
               g.rot,
               g.fingers,
               g.keys,
               0x00,
               0x3F};
    last_slot_ = slot;
    sent_once_ = true;
    shift_ = packet_[0];
    next_byte_ = 1;
}

void PowerGlove::data(uint8_t value)
{
    const bool clock = value & 1, latch = value & 2;
    const bool was_clock = lines_ & 1, was_latch = lines_ & 2;
    lines_ = value & 3;
    // The latch line rising loads a byte, whose top bit is on the line at once.
    if (!was_latch && latch) load_next_byte();
    // The clock rising with the latch low shifts the next bit out.
    else if (!was_clock && clock && !latch) shift_ = static_cast<uint8_t>(shift_ << 1);
    // The clock falling samples the latch line: bits of a command.
    if (was_clock && !clock) {
        command_bits_ = ((command_bits_ << 1) | (latch ? 1 : 0)) & command_mask;
        if (command_bits_ == mode_command) hires_ = true;
    }
}

uint8_t PowerGlove::status() { return static_cast<uint8_t>(0xC8 | 0x07 | ((shift_ & 0x80) ? 0x10 : 0)); }

}  // namespace pc
