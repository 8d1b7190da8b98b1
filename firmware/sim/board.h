// The glove box board in simulation: the firmware ELF on a simulated
// ATmega328P at 16 MHz, the project's simulated Power Glove on its glove
// pins (D2 latch, D3 clock, D4 data), and the host's end of its UART at
// 19200 bit/s 8N1. Time is the board's own: nothing happens between calls.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/power_glove.h"

struct avr_t;
struct avr_irq_t;
struct avr_uart_t;

namespace board {

// What hangs on the glove connector.
enum class GloveLine {
    glove,      // the simulated glove answers
    unplugged,  // nothing: the data pin's pull-up reads 1
    stuck_low,  // a glove that has stopped: the data line stays low
};

class Board {
public:
    static constexpr uint64_t cpu_hz = 16'000'000;
    // One byte on the wire: start bit, 8 data bits, stop bit at 19200 bit/s.
    static constexpr uint64_t byte_ns = 10 * 1'000'000'000ull / 19200;

    // A byte the board sent, and the time its stop bit ended.
    using ByteSink = std::function<void(uint8_t byte, uint64_t end_ns)>;

    // Loads `elf`; on failure returns nothing and says why in `error`.
    // `sample` gives the glove's state, asked each time the glove takes a
    // new sample (at the latch pulse that loads the packet header).
    static std::unique_ptr<Board> load(const std::string& elf, std::function<pc::GloveBytes()> sample,
                                       std::string* error);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The board's time since power-up.
    uint64_t now_ns() const;
    // Runs the board until its clock reaches `t_ns`; false (with a reason)
    // when the firmware stopped or crashed.
    bool run_until(uint64_t t_ns, std::string* error = nullptr);
    bool run_for(uint64_t ns, std::string* error = nullptr) { return run_until(now_ns() + ns, error); }

    // Bytes from the host, put on the wire one after the other, the first
    // not before `not_before_ns`.
    void send(const std::vector<uint8_t>& bytes, uint64_t not_before_ns = 0);
    void send(uint8_t byte, uint64_t not_before_ns = 0) { send(std::vector<uint8_t>{byte}, not_before_ns); }
    void on_byte(ByteSink sink) { sink_ = std::move(sink); }

    // Plugging the glove in again gives a new, sleeping glove.
    void set_glove_line(GloveLine line);
    // A glove plugged in (again) is asleep until the board wakes it.
    bool glove_high_resolution() const { return glove_->high_resolution(); }

    // Changes of the two output lines, for checking the glove's timing:
    // bit 0 the clock, bit 1 the latch. Recorded while enabled.
    struct Edge {
        uint64_t t_ns;
        uint8_t lines;
    };
    void record_lines(bool on) { recording_ = on; }
    const std::vector<Edge>& lines() const { return edges_; }
    // Latch pulses (rising edges) since power-up.
    uint64_t latch_pulses() const { return latches_; }

private:
    Board() = default;
    static void pin_changed(avr_irq_t* irq, uint32_t value, void* self);
    static void uart_output(avr_irq_t* irq, uint32_t value, void* self);
    static void uart_xon(avr_irq_t* irq, uint32_t value, void* self);
    static void uart_xoff(avr_irq_t* irq, uint32_t value, void* self);
    static uint64_t feed_timer(avr_t* avr, uint64_t when, void* self);
    void update_data_pin();
    void fix_uart_timing();
    void plug_glove();
    void schedule_feed();

    avr_t* avr_ = nullptr;
    avr_uart_t* uart_ = nullptr;
    avr_irq_t* uart_in_ = nullptr;
    avr_irq_t* data_pin_ = nullptr;
    std::function<pc::GloveBytes()> sample_;
    std::unique_ptr<pc::PowerGlove> glove_;
    GloveLine line_ = GloveLine::glove;
    uint8_t out_lines_ = 0;
    int data_level_ = -1;
    std::deque<uint8_t> input_;
    bool xoff_ = false;
    bool feeding_ = false;
    uint64_t next_feed_cycle_ = 0;
    uint64_t tx_free_ns_ = 0;
    ByteSink sink_;
    bool recording_ = false;
    std::vector<Edge> edges_;
    uint64_t latches_ = 0;
};

}  // namespace board
