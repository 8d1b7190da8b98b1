#include "pc/pit.h"

#include "pc/clock.h"
#include "pc/pic.h"

namespace pc {

Pit::Pit(Pic& pic) : pic_(pic) {}

Pit::~Pit() { stop(); }

void Pit::start()
{
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    epoch_ns_ = now_ns();
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void Pit::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

uint32_t Pit::reload() const
{
    std::lock_guard lock(mutex_);
    return reload_;
}

int Pit::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

uint64_t Pit::period_end_after(uint64_t t) const
{
    const uint64_t period = ns_of_ticks(reload_);
    if (t < epoch_ns_) return epoch_ns_ + period;
    const uint64_t k = (t - epoch_ns_) / period + 1;
    return epoch_ns_ + k * period;
}

uint32_t Pit::count_locked(uint64_t t) const
{
    if (waiting_for_count_) return reload_ & 0xFFFF;
    const uint64_t elapsed = t > epoch_ns_ ? ticks_of_ns(t - epoch_ns_) : 0;
    if (mode_ == 3) {
        // Square wave: the count runs down by two, twice per period.
        const uint64_t half = reload_ / 2 ? reload_ / 2 : 1;
        return static_cast<uint32_t>(reload_ - 2 * (elapsed % half)) & 0xFFFF;
    }
    return static_cast<uint32_t>(reload_ - elapsed % reload_) & 0xFFFF;
}

uint32_t Pit::count_at(uint64_t t_ns) const
{
    std::lock_guard lock(mutex_);
    return count_locked(t_ns);
}

void Pit::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiting_for_count_) {
            changed_.wait(lock);
            continue;
        }
        const uint64_t end = period_end_after(now_ns());
        const uint32_t reload_then = reload_;
        const uint64_t epoch_then = epoch_ns_;
        // Sleep until the period ends (or the chip is reprogrammed).
        while (!stopping_ && now_ns() < end && reload_ == reload_then && epoch_ns_ == epoch_then && !waiting_for_count_) {
            const uint64_t left = end - now_ns();
            changed_.wait_for(lock, std::chrono::nanoseconds(left));
        }
        if (stopping_) return;
        if (reload_ != reload_then || epoch_ns_ != epoch_then || waiting_for_count_) continue;
        // Terminal count: a count written since takes over from here.
        if (pending_valid_) {
            reload_ = pending_;
            pending_valid_ = false;
            epoch_ns_ = end;
        }
        lock.unlock();
        pic_.raise(0);
        lock.lock();
    }
}

uint8_t Pit::in(uint16_t port)
{
    if (port != 0x40) return 0xFF;
    // An ISA bus read of the timer takes about a microsecond.
    const uint64_t t = now_ns();
    const uint64_t until = t + 1000;
    uint8_t v;
    {
        std::lock_guard lock(mutex_);
        const uint16_t count = latched_ ? latch_ : static_cast<uint16_t>(count_locked(t));
        int access = access_;
        bool msb;
        if (access == 3) {
            msb = read_msb_next_;
            read_msb_next_ = !read_msb_next_;
        } else {
            msb = access == 2;
        }
        v = msb ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
        if (latched_ && (access != 3 || !read_msb_next_)) latched_ = false;
    }
    while (now_ns() < until) {
    }
    return v;
}

void Pit::out(uint16_t port, uint8_t value)
{
    {
        std::lock_guard lock(mutex_);
        if (port == 0x43) {
            if ((value >> 6) != 0) return;  // channels 1 and 2 are not modelled
            const int access = (value >> 4) & 3;
            if (access == 0) {
                // Latch command: the count of this moment, read later.
                if (!latched_) {
                    latch_ = static_cast<uint16_t>(count_locked(now_ns()));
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
            if (count == 0) count = 65536;
            if (waiting_for_count_) {
                // After a control word the new count is loaded at once.
                reload_ = count;
                epoch_ns_ = now_ns();
                waiting_for_count_ = false;
            } else {
                // Otherwise it is loaded when the current period ends.
                pending_ = count;
                pending_valid_ = true;
            }
        } else {
            return;
        }
    }
    changed_.notify_all();
}

}  // namespace pc
