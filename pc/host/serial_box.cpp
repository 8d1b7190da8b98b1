#include "pc/host/serial_box.h"

#include <bit>

namespace pc {

LineSettings box_line()
{
    LineSettings s;
    s.divisor = LineSettings::clock_hz / 19200;
    s.lcr = 0x03;
    s.dtr = true;
    s.rts = true;
    return s;
}

void BoxProtocol::reset()
{
    mode_ = -1;
    after_escape_ = false;
    length_ = 0;
    overlong_ = false;
}

bool BoxProtocol::feed(uint8_t byte)
{
    if (byte == 0x0A && after_escape_) {
        reset();  // break-out: command mode from any mode
        return false;
    }
    after_escape_ = byte == 0x1B;
    if (mode_ >= 0) return mode_ == 0 && byte == 'A';
    // Command mode: a line of at most a few bytes, ended by LF.
    if (byte == 0x0A) {
        if (!overlong_ && length_ == 2 && line_[0] == 'D' && line_[1] == '0') mode_ = 0;
        // Any other line (another mode, an unknown command, garbage) is
        // ignored without an answer, and the box stays in command mode.
        length_ = 0;
        overlong_ = false;
        return false;
    }
    if (length_ < max_line) line_[length_++] = byte;
    else overlong_ = true;
    return false;
}

void BoxGlove::heard(const GloveSample& g, uint64_t t_ns)
{
    last_ = g;
    heard_at_ = t_ns;
}

GloveSample BoxGlove::answer(uint64_t t_ns) const
{
    GloveSample g = last_;
    if (t_ns > heard_at_ + box_glove_lost_ns) g.keys = 0xFF;
    return g;
}

std::array<uint8_t, 7> box_packet(const GloveSample& g)
{
    return {box_packet_header,           static_cast<uint8_t>(g.x),       static_cast<uint8_t>(g.y),
            static_cast<uint8_t>(g.z),   static_cast<uint8_t>(g.rot),     static_cast<uint8_t>(g.fingers),
            static_cast<uint8_t>(g.keys)};
}

namespace {

// The sender's wire in units of one tick of the 1.8432 MHz clock that both
// UARTs divide (16 ticks per bit at divisor 1).
struct Wire {
    const uint8_t* data;
    size_t n;
    uint64_t half_bit;   // ticks
    uint64_t frame;      // ticks
    int data_bits;
    bool parity;
    bool even, stick;

    int level(uint64_t t) const
    {
        const uint64_t f = t / frame;
        if (f >= n) return 1;  // idle after the last byte
        const uint64_t bit = (t % frame) / half_bit / 2;
        if (bit == 0) return 0;  // start bit
        const uint8_t byte = data[f];
        if (bit <= static_cast<uint64_t>(data_bits)) return (byte >> (bit - 1)) & 1;
        if (parity && bit == static_cast<uint64_t>(data_bits) + 1) {
            if (stick) return even ? 0 : 1;
            const int ones = std::popcount(static_cast<unsigned>(byte & ((1u << data_bits) - 1)));
            return even ? (ones & 1) : !(ones & 1);
        }
        return 1;  // stop bits
    }
};

}  // namespace

void reframe(const uint8_t* data, size_t n, const LineSettings& from, const LineSettings& to,
             std::vector<uint8_t>* out)
{
    // The rate and the frame format (data bits, stop bits, parity) agree.
    if (from.effective_divisor() == to.effective_divisor() && (from.lcr & 0x3F) == (to.lcr & 0x3F)) {
        const auto mask = static_cast<uint8_t>((1u << from.data_bits()) - 1);
        for (size_t i = 0; i < n; ++i) out->push_back(data[i] & mask);
        return;
    }
    reframe_bits(data, n, from, to, out);
}

void reframe_bits(const uint8_t* data, size_t n, const LineSettings& from, const LineSettings& to,
                  std::vector<uint8_t>* out)
{
    if (!n) return;
    const Wire w{data,
                 n,
                 8ull * from.effective_divisor(),
                 8ull * from.effective_divisor() * static_cast<uint64_t>(from.frame_half_bits()),
                 from.data_bits(),
                 from.parity(),
                 from.even_parity(),
                 from.stick_parity()};
    const uint64_t tick = to.effective_divisor();  // the receiver's 16x clock
    const uint64_t bit = 16 * tick;
    const int bits = to.data_bits();
    const uint64_t stop_at = (1 + static_cast<uint64_t>(bits) + (to.parity() ? 1 : 0)) * bit + bit / 2;
    const uint64_t end = w.frame * n;
    uint64_t t = 0;
    while (t < end) {
        if (w.level(t) == 0 && w.level(t + bit / 2) == 0) {
            // A start bit: sample the data bits in their middles.
            unsigned value = 0;
            for (int i = 0; i < bits; ++i)
                if (w.level(t + static_cast<uint64_t>(i + 1) * bit + bit / 2)) value |= 1u << i;
            const bool parity_low = !to.parity() || !w.level(t + (1 + static_cast<uint64_t>(bits)) * bit + bit / 2);
            out->push_back(static_cast<uint8_t>(value));
            t += stop_at;  // the search for the next start bit begins at the stop bit
            if (value == 0 && parity_low && w.level(t) == 0) {
                // A break: one zero byte, then nothing until the line is high again.
                while (t < end && w.level(t) == 0) t = (t / w.half_bit + 1) * w.half_bit;
                t = (t + tick - 1) / tick * tick;
            }
            continue;
        }
        if (w.level(t) == 0) {
            t += tick;  // a glitch shorter than half a bit
            continue;
        }
        // The line is high: the next chance of a falling edge is the sender's
        // next half-bit boundary, seen on the receiver's next clock tick.
        const uint64_t edge = (t / w.half_bit + 1) * w.half_bit;
        t = (edge + tick - 1) / tick * tick;
    }
}

}  // namespace pc
