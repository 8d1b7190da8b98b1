// The 8250 UART of a serial port: transmit and receive holding registers,
// divisor latch, line and modem control, interrupt enable and
// identification, line and modem status. Bytes take their wire time at the
// programmed rate; an unread byte is overrun by the next; the interrupt
// line reaches the PIC through OUT2.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "pc/io_device.h"
#include "pc/serial_line.h"

namespace pc {

class Machine;
class Pic;

class Uart : public IoDevice, public LineReceiver {
public:
    // Register offsets from the base port.
    enum Reg : uint16_t { rbr_thr = 0, ier = 1, iir = 2, lcr = 3, mcr = 4, lsr = 5, msr = 6, scr = 7 };
    enum LsrBit : uint8_t {
        lsr_dr = 0x01, lsr_oe = 0x02, lsr_pe = 0x04, lsr_fe = 0x08, lsr_bi = 0x10,
        lsr_thre = 0x20, lsr_temt = 0x40,
    };
    enum McrBit : uint8_t { mcr_dtr = 0x01, mcr_rts = 0x02, mcr_out1 = 0x04, mcr_out2 = 0x08, mcr_loop = 0x10 };

    // While the interrupt of a received byte is requested from an unmasked
    // PIC line but its handler has not yet read the byte, the next byte
    // waits up to this long instead of overrunning it: host scheduling must
    // not cost bytes that a real PC would have taken in time.
    static constexpr uint64_t interrupt_grace_ns = 20'000'000;
    // Received bytes the wire holds at most; more are lost.
    static constexpr size_t wire_capacity = 65536;

    Uart(Pic& pic, uint16_t base, int irq);
    ~Uart() override;
    Uart(const Uart&) = delete;
    Uart& operator=(const Uart&) = delete;

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // Puts a line on the port in place of the one there (null: nothing
    // attached). The old line is stopped and released.
    void connect(std::unique_ptr<SerialLine> line);
    // Ends the device thread and the line (at exit).
    void stop();
    // Power-on state of the chip: registers cleared, nothing being sent or
    // received, the line kept.
    void reset();

    // LineReceiver
    void receive(const uint8_t* data, size_t n) override;
    size_t backlog() const override;

    // The modem-control register as last written (DTR, RTS, OUT2 ...).
    uint8_t modem_control() const
    {
        std::lock_guard lock(mutex_);
        return mcr_;
    }

    uint16_t base() const { return base_; }
    int irq() const { return irq_; }

private:
    struct Event {
        bool is_byte;
        uint8_t byte;
        LineSettings settings;
    };
    static constexpr uint64_t never = ~0ull;

    void run();
    void advance_locked(uint64_t now);
    void finish_transmit_locked();
    bool deliver_received_locked(uint64_t now);
    void put_received_locked(uint8_t byte);
    void update_irq_locked(uint64_t now);
    void check_settings_locked();
    LineSettings settings_locked() const;
    uint64_t next_event_locked() const;
    uint8_t lsr_locked() const;
    int pending_interrupt_locked() const;  // IIR value
    bool loopback() const { return (mcr_ & mcr_loop) != 0; }

    Pic& pic_;
    const uint16_t base_;
    const int irq_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stopping_ = false;
    std::shared_ptr<SerialLine> line_;
    std::deque<Event> events_;  // for the line, in order, sent by the device thread
    bool settings_sent_ = false;
    LineSettings sent_settings_;

    // Registers.
    uint16_t divisor_ = 12;
    uint8_t lcr_ = 0x03;
    uint8_t ier_ = 0;
    uint8_t mcr_ = 0;
    uint8_t scr_ = 0;
    uint8_t msr_lines_ = 0;  // modem inputs at the last MSR read

    // Receiver: the register, and the bytes still on the wire.
    uint8_t rbr_ = 0;
    bool dr_ = false;
    bool oe_ = false;
    std::deque<uint8_t> wire_;
    uint64_t rx_head_done_ = 0;  // when the first byte on the wire is complete
    uint64_t rx_last_done_ = 0;
    bool rx_held_ = false;

    // Transmitter: holding and shift registers.
    uint8_t thr_ = 0;
    bool thr_full_ = false;
    uint8_t tsr_ = 0;
    bool tsr_full_ = false;
    uint64_t tsr_done_ = 0;
    bool thre_int_ = false;

    bool irq_line_ = false;
    uint64_t irq_rise_ns_ = 0;
};

// The machine's COM1 (index 0: 0x3F8, IRQ 4) and COM2 (index 1: 0x2F8,
// IRQ 3).
Uart& com_port(int index);
// Builds both ports with the lines their settings name and puts them on
// the bus (from install_devices).
void install_serial_ports(Machine& machine);

}  // namespace pc
