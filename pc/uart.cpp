/*
 * Emulates the serial chip as registers driven by two timeline events. A byte the program writes
 * passes through the holding and shift registers, and when its frame time is over finish_transmit
 * hands it to the attached line, or back to the receiver in loopback. Bytes from the line queue in
 * wire_, and the receive event moves them one at a time into the receive register. Register
 * accesses and finished bytes end in update_irq, which works out the interrupt line anew and
 * signals the PIC on a rising edge.
 */
#include "pc/uart.h"

#include <algorithm>

#include "pc/pic.h"

namespace pc {

Uart::Uart(Pic& pic, Timeline& clock, uint16_t base, int irq) : pic_(pic), clock_(clock), base_(base), irq_(irq) {}

Uart::~Uart() { stop(); }

void Uart::stop()
{
    if (stopping_) return;
    // Set before the drain, so that finish_transmit moves a waiting holding byte on without
    // scheduling an event, and receive ignores new input meanwhile.
    stopping_ = true;
    // What the program handed to the transmitter still goes out, as it would
    // from the chip after the program has ended.
    while (tsr_full_) finish_transmit(tsr_done_);
    clock_.cancel(tx_event_);
    clock_.cancel(rx_event_);
    if (line_) line_->stop();
    line_.reset();
}

void Uart::connect(std::unique_ptr<SerialLine> line)
{
    std::unique_ptr<SerialLine> old = std::move(line_);
    if (old) old->stop();
    old.reset();
    line_ = std::move(line);
    wire_.clear();
    clock_.cancel(rx_event_);
    rx_held_ = false;
    // A new line has seen no settings, so check_settings must report them even if they equal the
    // last ones sent. It skips the call while stopping_ is set, so that flag is cleared first.
    settings_sent_ = false;
    stopping_ = false;
    if (line_) line_->start(this);
    check_settings();
}

void Uart::reset()
{
    // Divisor 12 is 9600 baud (115200 / 12); 0x03 is eight data bits, no parity and one stop bit.
    divisor_ = 12;
    lcr_ = 0x03;
    ier_ = mcr_ = scr_ = 0;
    rbr_ = 0;
    dr_ = oe_ = false;
    wire_.clear();
    clock_.cancel(rx_event_);
    clock_.cancel(tx_event_);
    rx_held_ = false;
    rx_last_done_ = 0;
    thr_full_ = tsr_full_ = thre_int_ = false;
    irq_line_ = false;
    check_settings();
}

// ---- the bus side -----------------------------------------------------------

uint8_t Uart::in(uint16_t port)
{
    const uint16_t reg = static_cast<uint16_t>((port - base_) & 7);
    const uint64_t now = clock_.now();
    const bool dlab = (lcr_ & 0x80) != 0;
    uint8_t value = 0xFF;
    switch (reg) {
    case rbr_thr:
        if (dlab) {
            value = static_cast<uint8_t>(divisor_);
        } else {
            value = rbr_;
            dr_ = false;
            // A byte held back for the handler comes in now.
            if (rx_held_) clock_.schedule(rx_event_, now);
        }
        break;
    case ier: value = dlab ? static_cast<uint8_t>(divisor_ >> 8) : ier_; break;
    case iir:
        value = static_cast<uint8_t>(pending_interrupt());
        // With a received byte pending as well, this read gives 0x04 and the THRE request stays
        // for a later read.
        if (value == 0x02) thre_int_ = false;  // identified: the THRE interrupt is cleared
        break;
    case lcr: value = lcr_; break;
    case mcr: value = mcr_; break;
    case lsr:
        value = line_status();
        oe_ = false;
        break;
    case msr: {
        uint8_t lines = 0;
        if (mcr_ & mcr_loop) {
            // Loopback: RTS to CTS, DTR to DSR, OUT1 to RI, OUT2 to DCD.
            if (mcr_ & mcr_rts) lines |= modem_cts;
            if (mcr_ & mcr_dtr) lines |= modem_dsr;
            if (mcr_ & mcr_out1) lines |= modem_ri;
            if (mcr_ & mcr_out2) lines |= modem_dcd;
        } else if (line_) {
            lines = line_->modem_status() & 0xF0;
        }
        const uint8_t changed = lines ^ msr_lines_;
        uint8_t delta = 0;
        if (changed & modem_cts) delta |= 0x01;
        if (changed & modem_dsr) delta |= 0x02;
        if ((msr_lines_ & modem_ri) && !(lines & modem_ri)) delta |= 0x04;  // trailing edge of RI
        if (changed & modem_dcd) delta |= 0x08;
        msr_lines_ = lines;
        value = static_cast<uint8_t>(lines | delta);
        break;
    }
    case scr: value = scr_; break;
    default: break;
    }
    // A read can remove the cause of an interrupt. Letting irq_line_ fall here is what allows the
    // next cause to make a new edge.
    update_irq(now);
    return value;
}

void Uart::out(uint16_t port, uint8_t value)
{
    const uint16_t reg = static_cast<uint16_t>((port - base_) & 7);
    const uint64_t now = clock_.now();
    const bool dlab = (lcr_ & 0x80) != 0;
    switch (reg) {
    case rbr_thr:
        if (dlab) {
            divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
            check_settings();
        } else if (!tsr_full_) {
            // The shift register is free: the byte goes straight into it.
            tsr_ = value;
            tsr_full_ = true;
            tsr_done_ = now + settings().frame_ns();
            clock_.schedule(tx_event_, tsr_done_);
            thre_int_ = true;
        } else {
            thr_ = value;  // a byte written over an unsent one is lost, as on the chip
            thr_full_ = true;
            thre_int_ = false;
        }
        break;
    case ier:
        if (dlab) {
            divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
            check_settings();
        } else {
            // Enabling the THRE interrupt while the holding register is
            // empty requests it at once.
            if ((value & 0x02) && !(ier_ & 0x02) && !thr_full_) thre_int_ = true;
            ier_ = value & 0x0F;
        }
        break;
    case lcr:
        lcr_ = value;
        check_settings();
        break;
    case mcr:
        mcr_ = value & 0x1F;
        check_settings();
        break;
    case scr: scr_ = value; break;
    default: break;  // IIR and the status registers are read-only
    }
    update_irq(now);
}

// ---- the line side ----------------------------------------------------------

void Uart::receive(const uint8_t* data, size_t n)
{
    if (stopping_ || loopback()) return;  // in loopback the serial input is cut off
    const uint64_t now = clock_.now();
    const size_t room = wire_capacity - std::min(wire_capacity, wire_.size());
    n = std::min(n, room);
    if (!n) return;
    if (wire_.empty()) {
        // A frame cannot start before the previous one ended: with rx_last_done_ 500, now 800 and
        // a frame of 1000 ns, the byte is complete at 1800. Bytes queued behind it are timed in
        // deliver_received.
        rx_head_done_ = std::max(now, rx_last_done_) + settings().frame_ns();
        rx_held_ = false;
    }
    wire_.insert(wire_.end(), data, data + n);
    schedule_receive();
}

size_t Uart::backlog() const { return wire_.size(); }

// ---- time ---------------------------------------------------------------------

LineSettings Uart::settings() const
{
    LineSettings s;
    s.divisor = divisor_;
    // The divisor latch bit is left out, so that opening the latch does not count as a change of
    // settings.
    s.lcr = static_cast<uint8_t>(lcr_ & 0x7F);
    // In loopback the modem outputs are held inactive.
    s.dtr = !loopback() && (mcr_ & mcr_dtr);
    s.rts = !loopback() && (mcr_ & mcr_rts);
    return s;
}

void Uart::check_settings()
{
    const LineSettings s = settings();
    if (settings_sent_ && s == sent_settings_) return;
    sent_settings_ = s;
    settings_sent_ = true;
    if (line_ && !stopping_) line_->settings_changed(s);
}

void Uart::transmit_done(void* self, uint64_t at) { static_cast<Uart*>(self)->finish_transmit(at); }

void Uart::finish_transmit(uint64_t at)
{
    tsr_full_ = false;
    const uint8_t byte = tsr_;
    if (thr_full_) {
        tsr_ = thr_;
        thr_full_ = false;
        tsr_full_ = true;
        // Counted from the end of the previous frame, not from the clock, so that back-to-back
        // bytes leave no gap.
        tsr_done_ = at + settings().frame_ns();
        thre_int_ = true;
        if (!stopping_) clock_.schedule(tx_event_, tsr_done_);
    }
    if (loopback()) put_received(byte);
    else if (line_) line_->transmit(byte);
    update_irq(at);
}

void Uart::put_received(uint8_t byte)
{
    if (dr_) oe_ = true;  // the unread byte is lost
    rbr_ = byte;
    dr_ = true;
}

void Uart::schedule_receive()
{
    if (wire_.empty()) {
        clock_.cancel(rx_event_);
        return;
    }
    uint64_t t = rx_head_done_;
    // A held byte waits for the end of the grace time: interrupt raised at 5 ms, byte complete at
    // 6 ms, next try at 25 ms. By then deliver_received no longer holds it, and the unread byte is
    // overrun. Reading the receive register earlier moves the event forward.
    if (rx_held_) t = std::max(t, irq_rise_ns_ + interrupt_grace_ns);
    clock_.schedule(rx_event_, t);
}

void Uart::receive_done(void* self, uint64_t at)
{
    Uart& u = *static_cast<Uart*>(self);
    u.deliver_received(at);
    u.schedule_receive();
}

bool Uart::deliver_received(uint64_t now)
{
    if (wire_.empty()) return false;
    // Holding takes an unread byte, a raised interrupt line, an unmasked PIC input and grace time
    // left, all together. A program that polls with the interrupt masked gets the plain overrun.
    if (dr_ && irq_line_ && !(pic_.mask() & (1u << irq_)) && now - irq_rise_ns_ < interrupt_grace_ns) {
        rx_held_ = true;
        return false;
    }
    const uint64_t done = rx_held_ ? now : rx_head_done_;
    rx_held_ = false;
    put_received(wire_.front());
    wire_.pop_front();
    rx_last_done_ = done;
    if (!wire_.empty()) rx_head_done_ = done + settings().frame_ns();
    // Each byte raises its own edge, so the line is looked at after every one.
    update_irq(now);
    return true;
}

void Uart::update_irq(uint64_t now)
{
    const bool line = (mcr_ & mcr_out2) && !loopback() && pending_interrupt() != 0x01;
    // A second cause arriving while the line is up makes no new edge; it shows in IIR once the
    // first is gone.
    if (line && !irq_line_) {
        irq_rise_ns_ = now;
        pic_.raise(irq_);
    }
    irq_line_ = line;
}

uint8_t Uart::line_status() const
{
    uint8_t v = 0;
    if (dr_) v |= lsr_dr;
    if (oe_) v |= lsr_oe;
    if (!thr_full_) v |= lsr_thre;
    if (!thr_full_ && !tsr_full_) v |= lsr_temt;
    return v;
}

// The first match wins, and 0x01 means none. With ier_ 0x03 and both a received byte and a THRE
// request waiting, this gives 0x04, then 0x02 once the byte has been read.
int Uart::pending_interrupt() const
{
    if ((ier_ & 0x04) && oe_) return 0x06;
    if ((ier_ & 0x01) && dr_) return 0x04;
    if ((ier_ & 0x02) && thre_int_) return 0x02;
    return 0x01;
}

}  // namespace pc
