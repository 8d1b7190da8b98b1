// The 8259 programmable interrupt controller (master only): interrupt
// request, mask and in-service registers; IRQ n goes to vector 8 + n.
#pragma once

#include <cstdint>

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

    // True when an unmasked request can be delivered (no request of the same
    // or higher priority in service); kept up to date at every change.
    bool deliverable() const { return deliverable_ >= 0; }
    // The request to deliver now, marked in service; -1 when nothing is due.
    int take_deliverable();

    // As the BIOS leaves it at power-on: nothing pending or in service.
    void reset() { *this = Pic(); }

    uint8_t mask() const { return imr_; }
    uint8_t in_service() const { return isr_; }
    uint8_t pending() const { return irr_; }

private:
    void update();

    int deliverable_ = -1;
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    uint8_t imr_ = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade, floppy open
    bool read_isr_ = false;
};

}  // namespace pc
