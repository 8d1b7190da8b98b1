#include "pc/pic.h"

namespace pc {

uint8_t Pic::in(uint16_t port)
{
    std::lock_guard lock(mutex_);
    if (port == data_port) return imr_;
    return read_isr_ ? isr_ : irr_;
}

void Pic::out(uint16_t port, uint8_t value)
{
    {
        std::lock_guard lock(mutex_);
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
    }
    changed_.notify_all();
}

void Pic::raise(int irq)
{
    if (irq < 0 || irq > 7) return;
    {
        std::lock_guard lock(mutex_);
        irr_ = static_cast<uint8_t>(irr_ | (1u << irq));
    }
    changed_.notify_all();
}

int Pic::deliverable_locked() const
{
    for (int i = 0; i < 8; ++i) {
        if (isr_ & (1u << i)) return -1;  // same or higher priority in service
        if ((irr_ & (1u << i)) && !(imr_ & (1u << i))) return i;
    }
    return -1;
}

int Pic::wait_deliverable()
{
    std::unique_lock lock(mutex_);
    int irq = -1;
    changed_.wait(lock, [&] { return stopped_ || (irq = deliverable_locked()) >= 0; });
    if (stopped_) return -1;
    irr_ = static_cast<uint8_t>(irr_ & ~(1u << irq));
    isr_ = static_cast<uint8_t>(isr_ | (1u << irq));
    return irq;
}

int Pic::take_deliverable()
{
    std::lock_guard lock(mutex_);
    int irq = deliverable_locked();
    if (irq < 0) return -1;
    irr_ = static_cast<uint8_t>(irr_ & ~(1u << irq));
    isr_ = static_cast<uint8_t>(isr_ | (1u << irq));
    return irq;
}

void Pic::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

uint8_t Pic::mask() const
{
    std::lock_guard lock(mutex_);
    return imr_;
}

uint8_t Pic::in_service() const
{
    std::lock_guard lock(mutex_);
    return isr_;
}

uint8_t Pic::pending() const
{
    std::lock_guard lock(mutex_);
    return irr_;
}

}  // namespace pc
