// The 8250 UART of a serial port: transmit and receive holding registers,
// divisor latch, line and modem control, interrupt enable and
// identification, line and modem status. Bytes take their wire time at the
// programmed rate; an unread byte is overrun by the next; the interrupt
// line reaches the PIC through OUT2.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "pc/io_device.h"
#include "pc/serial_line.h"
#include "pc/timeline.h"

namespace pc {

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
    // PIC line but its handler has not yet read the byte (the program holds
    // the interrupt flag cleared, or runs long without touching the
    // machine), the next byte waits up to this long instead of overrunning
    // it: the host's pace must not cost bytes that a real PC would have
    // taken in time.
    static constexpr uint64_t interrupt_grace_ns = 20'000'000;
    // Received bytes the wire holds at most; more are lost.
    static constexpr size_t wire_capacity = 65536;

    Uart(Pic& pic, Timeline& clock, uint16_t base, int irq);
    ~Uart() override;
    Uart(const Uart&) = delete;
    Uart& operator=(const Uart&) = delete;

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    // The line status changes only when a byte is done on the wire.
    uint64_t status_changes_at(uint16_t port, uint64_t) const override
    {
        return ((port - base_) & 7) == lsr ? changes_by_events : not_a_status;
    }

    // Puts a line on the port in place of the one there (null: nothing
    // attached). The old line is stopped and released.
    void connect(std::unique_ptr<SerialLine> line);
    // The line on the port, if any.
    SerialLine* line() const { return line_.get(); }
    // Sends what is still in the transmitter and stops the line (at exit).
    void stop();
    // Power-on state of the chip: registers cleared, nothing being sent or
    // received, the line kept.
    void reset();

    // LineReceiver
    void receive(const uint8_t* data, size_t n) override;
    size_t backlog() const override;

    uint16_t base() const { return base_; }
    int irq() const { return irq_; }
    // The modem control register as the program last wrote it.
    uint8_t modem_control() const { return mcr_; }

private:
    static void transmit_done(void* self, uint64_t at);
    static void receive_done(void* self, uint64_t at);
    void finish_transmit(uint64_t at);
    bool deliver_received(uint64_t now);
    void put_received(uint8_t byte);
    void update_irq(uint64_t now);
    void check_settings();
    LineSettings settings() const;
    void schedule_receive();
    uint8_t line_status() const;
    int pending_interrupt() const;  // IIR value
    bool loopback() const { return (mcr_ & mcr_loop) != 0; }

    Pic& pic_;
    Timeline& clock_;
    const uint16_t base_;
    const int irq_;
    Event tx_event_{&Uart::transmit_done, this};
    Event rx_event_{&Uart::receive_done, this};

    bool stopping_ = false;
    std::unique_ptr<SerialLine> line_;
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

}  // namespace pc
