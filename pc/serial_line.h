// What hangs off a serial port: the far end of the line as the UART sees it.
// The UART hands it each byte when the byte has left the shift register and
// tells it when the line settings change; the far end hands received bytes
// back through a LineReceiver, from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The line as the UART drives it: divisor latch, line control register and
// the modem control outputs.
struct LineSettings {
    static constexpr uint32_t clock_hz = 115200;  // 1.8432 MHz / 16

    uint16_t divisor = 12;  // as written to the latch; 0 counts as 65536
    uint8_t lcr = 0x03;     // line control register without the DLAB bit
    bool dtr = false;
    bool rts = false;

    uint32_t effective_divisor() const { return divisor ? divisor : 65536u; }
    // Bits per second, rounded down (19200 for divisor 6).
    uint32_t bit_rate() const { return clock_hz / effective_divisor(); }
    int data_bits() const { return 5 + (lcr & 0x03); }
    bool parity() const { return (lcr & 0x08) != 0; }
    bool even_parity() const { return (lcr & 0x10) != 0; }
    bool stick_parity() const { return (lcr & 0x20) != 0; }
    bool break_on() const { return (lcr & 0x40) != 0; }
    // Stop bits in half bits: 2 (one), 3 (one and a half, 5 data bits) or 4.
    int stop_half_bits() const { return (lcr & 0x04) ? (data_bits() == 5 ? 3 : 4) : 2; }
    // One frame (start, data, parity, stop) in half bits.
    int frame_half_bits() const { return 2 + 2 * data_bits() + (parity() ? 2 : 0) + stop_half_bits(); }
    // The wire time of one frame in nanoseconds.
    uint64_t frame_ns() const
    {
        return static_cast<uint64_t>(frame_half_bits()) * effective_divisor() * 1'000'000'000ull /
               (2ull * clock_hz);
    }

    bool operator==(const LineSettings&) const = default;
};

// Modem status inputs as the far end drives them, in the bit positions of
// the modem status register.
enum ModemLine : uint8_t {
    modem_cts = 0x10,
    modem_dsr = 0x20,
    modem_ri = 0x40,
    modem_dcd = 0x80,
};

// The UART's side of the line, for the far end.
class LineReceiver {
public:
    virtual ~LineReceiver() = default;
    // Bytes put on the wire towards the UART; each then takes its wire time
    // at the UART's programmed rate.
    virtual void receive(const uint8_t* data, size_t n) = 0;
    // Bytes handed over that have not yet reached the receive register (far
    // ends that can hold back, such as a pseudo-terminal, wait while it is
    // more than a few).
    virtual size_t backlog() const = 0;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Connects the line to the UART; received bytes go to `receiver` until
    // stop(). The UART never calls a line while it holds its own lock.
    virtual void start(LineReceiver* receiver) = 0;
    // No more received bytes after this returns; transmit() may still come
    // and is then ignored.
    virtual void stop() = 0;
    // One byte has been sent on the wire, at the settings last given.
    virtual void transmit(uint8_t byte) = 0;
    virtual void settings_changed(const LineSettings& settings) = 0;
    // CTS, DSR, RI and DCD as ModemLine bits.
    virtual uint8_t modem_status() { return 0; }
};

}  // namespace pc
