#include "pc/bus.h"

namespace pc {

Bus* Bus::the_bus_ = nullptr;

void Bus::run_pending()
{
    // Each event at its own time, and the interrupts it asks for before the
    // next one, as the program would have taken them.
    const uint64_t now = clock_.now();
    while (clock_.next_due() <= now) {
        clock_.advance_to(clock_.next_due());
        deliver_interrupts();
    }
    deliver_interrupts();
}

void Bus::deliver_interrupts()
{
    while (!cleared_ && !in_handler_ && !down_) {
        const int irq = pic_.take_deliverable();
        if (irq < 0) return;
        in_handler_ = true;
        Handler h = vectors_[8 + irq];
        if (h) h();
        else pic_.out(0x20, 0x20);  // nobody home: acknowledge so that the line is not stuck
        in_handler_ = false;
    }
}

}  // namespace pc
