#include "pc/pic.h"

namespace pc {

uint8_t Pic::in(uint16_t port)
{
    if (port == data_port) return imr_;
    return read_isr_ ? isr_ : irr_;
}

void Pic::out(uint16_t port, uint8_t value)
{
    if (port == data_port) {
        imr_ = value;
    } else if ((value & 0x18) == 0x08) {
        // OCW3: select the register that command-port reads return.
        if (value & 0x02) read_isr_ = (value & 0x01) != 0;
    } else if ((value & 0x18) == 0x00) {
        // OCW2: end of interrupt.
        if ((value & 0xE0) == 0x20) {
            // Non-specific: clears the highest-priority bit in service.
            for (int i = 0; i < 8; ++i)
                if (isr_ & (1u << i)) {
                    isr_ = static_cast<uint8_t>(isr_ & ~(1u << i));
                    break;
                }
        } else if ((value & 0xE0) == 0x60) {
            isr_ = static_cast<uint8_t>(isr_ & ~(1u << (value & 7)));  // specific EOI
        }
    }
    // ICW1 (bit 4 set) re-initialisation is not modelled: the BIOS set-up stays.
    update();
}

void Pic::raise(int irq)
{
    if (irq < 0 || irq > 7) return;
    irr_ = static_cast<uint8_t>(irr_ | (1u << irq));
    update();
}

void Pic::update()
{
    deliverable_ = -1;
    for (int i = 0; i < 8; ++i) {
        if (isr_ & (1u << i)) return;  // same or higher priority in service
        if ((irr_ & (1u << i)) && !(imr_ & (1u << i))) {
            deliverable_ = i;
            return;
        }
    }
}

int Pic::take_deliverable()
{
    const int irq = deliverable_;
    if (irq < 0) return -1;
    irr_ = static_cast<uint8_t>(irr_ & ~(1u << irq));
    isr_ = static_cast<uint8_t>(isr_ | (1u << irq));
    update();
    return irq;
}

}  // namespace pc
