// The glove interface box as a protocol: command mode after power-up, ESC LF
// back to command mode from anywhere, "D0" LF into data mode 0, and there one
// 7-byte sample packet for every "A". Any other command line, and any other
// byte in data mode, is ignored without an answer. The firmware of the real
// box (firmware/box) follows the same rules. Shared by the
// simulated box on an emulated serial port and the stand-alone glovebox.
// Also here: what bytes become on a wire whose two ends disagree about the
// rate or the frame format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/host/glove_sim.h"
#include "pc/serial_line.h"

namespace pc {

// The box talks at 19200 bit/s, 8 data bits, no parity, 1 stop bit, only.
LineSettings box_line();
// Between an "A" and the first byte of its answer.
constexpr uint64_t box_processing_ns = 1'000'000;
constexpr uint8_t box_packet_header = 0xA0;

class BoxProtocol {
public:
    // Takes one byte from the host; true when the byte asks for a sample
    // packet.
    bool feed(uint8_t byte);
    // -1 in command mode, 0 in data mode 0.
    int mode() const { return mode_; }
    // Power-up: command mode, nothing half received.
    void reset();

private:
    static constexpr size_t max_line = 16;
    int mode_ = -1;
    bool after_escape_ = false;
    std::array<uint8_t, max_line> line_{};
    size_t length_ = 0;
    bool overlong_ = false;
};

// What a box answers with when its glove falls silent (unplugged, or it
// stops sending packets): the glove's newest sample while it answers; once
// it has been silent for box_glove_lost_ns, the last sample it gave with no
// key held (keys 0xFF); all zero with no key before the first. The box goes
// on answering every request either way.
constexpr uint64_t box_glove_lost_ns = 100'000'000;

class BoxGlove {
public:
    // The glove gave sample `g` at `t_ns`.
    void heard(const GloveSample& g, uint64_t t_ns);
    // The sample a packet sent at `t_ns` carries.
    GloveSample answer(uint64_t t_ns) const;

private:
    GloveSample last_{};
    uint64_t heard_at_ = 0;
};

// The packet for one sample: 0xA0, x, y, z, rot, fingers, keys.
std::array<uint8_t, 7> box_packet(const GloveSample& g);

// Bytes sent back to back in format `from`, as a receiver set to `to` reads
// them off the wire (start bit found on the receiver's 16x clock, each bit
// sampled in its middle): the same bytes when both agree, others or fewer
// when they do not. Appends to `out`. Where both ends have the same rate
// and frame the bytes are passed on as they are, less the bits the frame
// does not carry; reframe_bits simulates the wire bit by bit in any case.
void reframe(const uint8_t* data, size_t n, const LineSettings& from, const LineSettings& to,
             std::vector<uint8_t>* out);
void reframe_bits(const uint8_t* data, size_t n, const LineSettings& from, const LineSettings& to,
                  std::vector<uint8_t>* out);

}  // namespace pc
