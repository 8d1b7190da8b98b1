// The 8259 programmable interrupt controller (master only): interrupt
// request, mask and in-service registers; IRQ n goes to vector 8 + n.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "pc/io_device.h"

namespace pc {

class Pic : public IoDevice {
public:
    static constexpr uint16_t command_port = 0x20;
    static constexpr uint16_t data_port = 0x21;

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // A device raises its request line (edge triggered): the request stays
    // pending until it is delivered.
    void raise(int irq);

    // Waits until an unmasked request can be delivered (no request of the
    // same or higher priority in service) or until stop() is called; then
    // marks it in service and returns its IRQ, or -1 after stop().
    int wait_deliverable();
    // Non-blocking variant of the same (for tests): -1 when nothing is due.
    int take_deliverable();
    void stop();

    uint8_t mask() const;
    uint8_t in_service() const;
    uint8_t pending() const;

private:
    int deliverable_locked() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    uint8_t imr_ = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade, floppy open
    bool read_isr_ = false;
    bool stopped_ = false;
};

}  // namespace pc
