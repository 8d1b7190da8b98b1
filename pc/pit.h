// The 8253 programmable interval timer, channel 0: control word (0x43),
// count and latched reads (0x40), modes 2 and 3, counting at 1,193,182 Hz
// on the machine's clock, IRQ 0 at the end of every period.
#pragma once

#include <cstdint>

#include "pc/io_device.h"
#include "pc/timeline.h"

namespace pc {

class Pic;

class Pit : public IoDevice {
public:
    static constexpr uint64_t clock_hz = 1'193'182;

    Pit(Pic& pic, Timeline& clock);

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // Starts counting with the power-on count (65536, 18.2 Hz).
    void start();
    // Back to the power-on programming, counting from now.
    void reset();

    // The reload value in use (1..65536) and the operating mode.
    uint32_t reload() const { return reload_; }
    int mode() const { return mode_; }
    // The count the chip holds at time t (what a latch would read).
    uint32_t count_at(uint64_t t_ns) const;

private:
    static uint64_t ns_of_ticks(uint64_t ticks) { return ticks * 1'000'000'000ull / clock_hz; }
    static uint64_t ticks_of_ns(uint64_t ns) { return ns * clock_hz / 1'000'000'000ull; }
    void schedule_period_end();
    static void period_end(void* self, uint64_t at);

    Pic& pic_;
    Timeline& clock_;
    Event end_{&Pit::period_end, this};

    int mode_ = 3;
    int access_ = 3;             // 1 LSB, 2 MSB, 3 LSB then MSB
    uint32_t reload_ = 65536;
    uint64_t epoch_ns_ = 0;      // start of the current period
    uint32_t pending_ = 0;       // a count written without a control word
    bool pending_valid_ = false;
    bool waiting_for_count_ = false;  // a control word was written; counting stops until the count
    bool write_msb_next_ = false;
    uint8_t write_low_ = 0;
    bool latched_ = false;
    uint16_t latch_ = 0;
    bool read_msb_next_ = false;
};

}  // namespace pc
