#include "board.h"

// simavr's headers declare C functions without saying so.
extern "C" {
#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_irq.h>
#include <sim_regbit.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// simavr keeps some of what a simulated chip allocates (its interrupt lines
// among them) to the end of the process; not a leak of this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsimavr.so\n"; }

namespace board {

namespace {

constexpr int latch_pin = 2, clock_pin = 3, data_pin = 4;
constexpr uint64_t cycles_per_byte = Board::byte_ns * Board::cpu_hz / 1'000'000'000ull;

// The board sleeps in simulated time only; the caller paces it.
void no_host_sleep(avr_t*, avr_cycle_count_t) {}

// The loader's copies, once the simulated chip holds the program.
void free_firmware(elf_firmware_t* fw)
{
    std::free(fw->flash);
    std::free(fw->eeprom);
    std::free(fw->fuse);
    std::free(fw->lockbits);
    for (uint32_t i = 0; i < fw->symbolcount; ++i) std::free(fw->symbol[i]);
    std::free(fw->symbol);
}

// Only simavr's errors reach the error stream; its notes on loading do not.
void quiet_logger(avr_t*, const int level, const char* format, va_list ap)
{
    if (level != LOG_ERROR) return;
    std::fputs("simavr: ", stderr);
    std::vfprintf(stderr, format, ap);
}

}  // namespace

std::unique_ptr<Board> Board::load(const std::string& elf, std::function<pc::GloveBytes()> sample, std::string* error)
{
    struct stat st{};
    if (stat(elf.c_str(), &st) != 0) {
        *error = elf + ": " + std::strerror(errno);
        return nullptr;
    }
    avr_global_logger_set(quiet_logger);
    elf_firmware_t fw{};
    if (elf_read_firmware(elf.c_str(), &fw) != 0 || fw.flashsize == 0) {
        free_firmware(&fw);
        *error = elf + ": not a firmware ELF file";
        return nullptr;
    }
    std::unique_ptr<Board> b(new Board());
    b->sample_ = std::move(sample);
    b->plug_glove();
    b->avr_ = avr_make_mcu_by_name("atmega328p");
    if (!b->avr_) {
        free_firmware(&fw);
        *error = "simavr has no atmega328p";
        return nullptr;
    }
    avr_init(b->avr_);
    b->avr_->frequency = cpu_hz;
    b->avr_->log = 0;
    std::strcpy(fw.mmcu, "atmega328p");
    fw.frequency = cpu_hz;
    avr_load_firmware(b->avr_, &fw);
    free_firmware(&fw);
    b->avr_->sleep = no_host_sleep;

    // No echo of the UART on standard output, no host sleeps while the
    // firmware polls it.
    uint32_t flags = 0;
    avr_ioctl(b->avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~static_cast<uint32_t>(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(b->avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);

    for (avr_io_t* io = b->avr_->io_port; io; io = io->next)
        if (io->kind && std::strcmp(io->kind, "uart") == 0 && reinterpret_cast<avr_uart_t*>(io)->name == '0')
            b->uart_ = reinterpret_cast<avr_uart_t*>(io);
    if (!b->uart_) {
        *error = "simavr's atmega328p has no UART";
        return nullptr;
    }
    b->uart_in_ = avr_io_getirq(b->avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(b->avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), uart_output,
                            b.get());
    avr_irq_register_notify(avr_io_getirq(b->avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON), uart_xon, b.get());
    avr_irq_register_notify(avr_io_getirq(b->avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF), uart_xoff,
                            b.get());
    avr_irq_register_notify(avr_io_getirq(b->avr_, AVR_IOCTL_IOPORT_GETIRQ('D'), latch_pin), pin_changed, b.get());
    avr_irq_register_notify(avr_io_getirq(b->avr_, AVR_IOCTL_IOPORT_GETIRQ('D'), clock_pin), pin_changed, b.get());
    b->data_pin_ = avr_io_getirq(b->avr_, AVR_IOCTL_IOPORT_GETIRQ('D'), data_pin);
    b->update_data_pin();
    return b;
}

Board::~Board()
{
    if (avr_) {
        avr_terminate(avr_);
        std::free(avr_);
    }
}

uint64_t Board::now_ns() const { return avr_ ? avr_->cycle * 1'000'000'000ull / cpu_hz : 0; }

bool Board::run_until(uint64_t t_ns, std::string* error)
{
    const uint64_t until = t_ns * cpu_hz / 1'000'000'000ull;
    while (avr_->cycle < until) {
        fix_uart_timing();
        const int state = avr_run(avr_);
        if (state == cpu_Done || state == cpu_Crashed) {
            if (error) *error = state == cpu_Crashed ? "the firmware crashed" : "the firmware stopped";
            return false;
        }
    }
    return true;
}

// simavr's UART takes eleven bit times for a byte; a real one takes ten at
// 8N1, one start, eight data and one stop bit. Set it right whenever the
// firmware has (re)programmed the rate.
void Board::fix_uart_timing()
{
    const unsigned ubrr = (static_cast<unsigned>(avr_regbit_get(avr_, uart_->ubrrh)) << 8) |
                          avr_regbit_get(avr_, uart_->ubrrl);
    const uint64_t per_bit = (avr_regbit_get(avr_, uart_->u2x) ? 8u : 16u) * (ubrr + 1);
    if (uart_->cycles_per_byte != 10 * per_bit) uart_->cycles_per_byte = 10 * per_bit;
}

void Board::pin_changed(avr_irq_t* irq, uint32_t value, void* self)
{
    auto* b = static_cast<Board*>(self);
    const uint8_t bit = irq->irq == latch_pin ? 2 : 1;
    const uint8_t lines = static_cast<uint8_t>(value ? (b->out_lines_ | bit) : (b->out_lines_ & ~bit));
    if (lines == b->out_lines_) return;
    if ((lines & 2) && !(b->out_lines_ & 2)) ++b->latches_;
    b->out_lines_ = lines;
    if (b->recording_) b->edges_.push_back({b->now_ns(), lines});
    if (b->line_ == GloveLine::glove) b->glove_->data(lines);
    b->update_data_pin();
}

void Board::plug_glove()
{
    glove_ = std::make_unique<pc::PowerGlove>([this] { return sample_(); }, [this] { return now_ns(); });
    glove_->data(out_lines_);
}

void Board::set_glove_line(GloveLine line)
{
    if (line == GloveLine::glove && line_ != GloveLine::glove) plug_glove();
    line_ = line;
    update_data_pin();
}

void Board::update_data_pin()
{
    int level = 1;
    if (line_ == GloveLine::glove) level = (glove_->status() & 0x10) ? 1 : 0;
    else if (line_ == GloveLine::stuck_low) level = 0;
    if (level == data_level_) return;
    data_level_ = level;
    // Driven from outside, so that the pin's pull-up does not win when the
    // firmware next writes the port.
    avr_ioport_external_t ext{};
    ext.name = 'D';
    ext.mask = 1u << data_pin;
    ext.value = static_cast<unsigned>(level) << data_pin;
    avr_ioctl(avr_, AVR_IOCTL_IOPORT_SET_EXTERNAL('D'), &ext);
    avr_raise_irq(data_pin_, static_cast<uint32_t>(level));
}

void Board::uart_output(avr_irq_t*, uint32_t value, void* self)
{
    auto* b = static_cast<Board*>(self);
    // The transmitter sends one byte after the other: a byte written while
    // another is on the wire starts when that one ends.
    const uint64_t now = b->now_ns();
    const uint64_t start = std::max(now, b->tx_free_ns_);
    b->tx_free_ns_ = start + byte_ns;
    if (b->sink_) b->sink_(static_cast<uint8_t>(value), b->tx_free_ns_);
}

void Board::uart_xon(avr_irq_t*, uint32_t, void* self)
{
    auto* b = static_cast<Board*>(self);
    b->xoff_ = false;
}

void Board::uart_xoff(avr_irq_t*, uint32_t, void* self) { static_cast<Board*>(self)->xoff_ = true; }

void Board::send(const std::vector<uint8_t>& bytes, uint64_t not_before_ns)
{
    next_feed_cycle_ = std::max<uint64_t>(next_feed_cycle_, not_before_ns * cpu_hz / 1'000'000'000ull);
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    schedule_feed();
}

void Board::schedule_feed()
{
    if (feeding_ || input_.empty()) return;
    feeding_ = true;
    // A byte is handed to the UART as its start bit begins; the UART takes
    // a byte time to receive it. The next one follows the last one's stop bit.
    const uint64_t at = std::max(avr_->cycle + 1, next_feed_cycle_);
    avr_cycle_timer_register(avr_, at - avr_->cycle, feed_timer, this);
}

uint64_t Board::feed_timer(avr_t* avr, uint64_t when, void* self)
{
    auto* b = static_cast<Board*>(self);
    if (b->input_.empty()) {
        b->feeding_ = false;
        return 0;
    }
    if (!b->xoff_) {
        const uint8_t byte = b->input_.front();
        b->input_.pop_front();
        avr_raise_irq(b->uart_in_, byte);
    }
    b->next_feed_cycle_ = avr->cycle + cycles_per_byte;
    if (b->input_.empty()) {
        b->feeding_ = false;
        return 0;
    }
    return when + cycles_per_byte;
}

}  // namespace board
