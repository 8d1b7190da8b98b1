/*
 * Emulates timer channel 0 without ticking: the count is worked out on demand from the time since
 * the period began, and one scheduled event marks the period's end. That event adopts any pending
 * count, schedules its successor and raises IRQ 0. A control word at 0x43 stops the counting until
 * a complete count arrives at 0x40.
 */
#include "pc/pit.h"

#include "pc/pic.h"

namespace pc {

Pit::Pit(Pic& pic, Timeline& clock) : pic_(pic), clock_(clock) {}

void Pit::start()
{
    epoch_ns_ = clock_.now();
    schedule_period_end();
}

void Pit::reset()
{
    mode_ = 3;
    access_ = 3;
    reload_ = 65536;
    pending_ = 0;
    pending_valid_ = false;
    waiting_for_count_ = false;
    write_msb_next_ = false;
    write_low_ = 0;
    latched_ = false;
    latch_ = 0;
    read_msb_next_ = false;
    start();
}

void Pit::schedule_period_end()
{
    if (waiting_for_count_) {
        clock_.cancel(end_);
        return;
    }
    clock_.schedule(end_, epoch_ns_ + ns_of_ticks(reload_));
}

void Pit::period_end(void* self, uint64_t at)
{
    Pit& p = *static_cast<Pit*>(self);
    // Terminal count: a count written since takes over from here.
    if (p.pending_valid_) {
        p.reload_ = p.pending_;
        p.pending_valid_ = false;
    }
    // The new period starts at the time handed to the event, not at a fresh clock reading, and is
    // set before scheduling, which counts from it.
    p.epoch_ns_ = at;
    p.schedule_period_end();
    p.pic_.raise(0);
}

uint32_t Pit::count_at(uint64_t t) const
{
    if (waiting_for_count_) return reload_ & 0xFFFF;
    const uint64_t elapsed = t > epoch_ns_ ? ticks_of_ns(t - epoch_ns_) : 0;
    if (mode_ == 3) {
        // Square wave: the count runs down by two, twice per period.
        const uint64_t half = reload_ / 2 ? reload_ / 2 : 1;
        // With reload 65536, half is 32768: one tick in gives 65534, and at tick 32768 the
        // remainder is 0 again, so 65536 is masked to 0, as a full count reads in 16 bits.
        return static_cast<uint32_t>(reload_ - 2 * (elapsed % half)) & 0xFFFF;
    }
    return static_cast<uint32_t>(reload_ - elapsed % reload_) & 0xFFFF;
}

uint8_t Pit::in(uint16_t port)
{
    if (port != 0x40) return 0xFF;
    const uint16_t count = latched_ ? latch_ : static_cast<uint16_t>(count_at(clock_.now()));
    bool msb;
    if (access_ == 3) {
        msb = read_msb_next_;
        read_msb_next_ = !read_msb_next_;
    } else {
        msb = access_ == 2;
    }
    // In access 3 read_msb_next_ has already flipped: after the low byte it is true and the latch
    // stays for the high byte; after the high byte it is false and reads return to the running
    // count.
    if (latched_ && (access_ != 3 || !read_msb_next_)) latched_ = false;
    return msb ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
}

void Pit::out(uint16_t port, uint8_t value)
{
    if (port == 0x43) {
        if ((value >> 6) != 0) return;  // channels 1 and 2 are not modelled
        const int access = (value >> 4) & 3;
        if (access == 0) {
            // Latch command: the count of this moment, read later.
            if (!latched_) {
                latch_ = static_cast<uint16_t>(count_at(clock_.now()));
                latched_ = true;
                read_msb_next_ = false;
            }
            return;
        }
        access_ = access;
        int mode = (value >> 1) & 7;
        if (mode == 6) mode = 2;
        if (mode == 7) mode = 3;
        mode_ = mode;
        waiting_for_count_ = true;
        write_msb_next_ = false;
        read_msb_next_ = false;
        latched_ = false;
        pending_valid_ = false;
        schedule_period_end();
    } else if (port == 0x40) {
        uint32_t count;
        if (access_ == 3) {
            if (!write_msb_next_) {
                write_low_ = value;
                write_msb_next_ = true;
                return;
            }
            write_msb_next_ = false;
            count = static_cast<uint32_t>(write_low_ | (value << 8));
        } else if (access_ == 1) {
            count = value;
        } else {
            count = static_cast<uint32_t>(value << 8);
        }
        // Zero stands for 65536, which also keeps the modulo in count_at() from dividing by zero.
        if (count == 0) count = 65536;
        if (waiting_for_count_) {
            // After a control word the new count is loaded at once.
            reload_ = count;
            epoch_ns_ = clock_.now();
            waiting_for_count_ = false;
            schedule_period_end();
        } else {
            // Otherwise it is loaded when the current period ends.
            pending_ = count;
            // Another complete count before the period ends replaces this one.
            pending_valid_ = true;
        }
    }
}

}  // namespace pc
