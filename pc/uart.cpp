#include "pc/uart.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "pc/clock.h"
#include "pc/host/host.h"
#include "pc/host/serial_open.h"
#include "pc/machine.h"
#include "pc/pic.h"

namespace pc {

Uart::Uart(Pic& pic, uint16_t base, int irq) : pic_(pic), base_(base), irq_(irq)
{
    thread_ = std::thread([this] { run(); });
}

Uart::~Uart() { stop(); }

void Uart::stop()
{
    std::shared_ptr<SerialLine> line;
    std::deque<Event> rest;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // What the program handed to the transmitter still goes out, as it
        // would from the chip after the program has ended.
        while (tsr_full_) finish_transmit_locked();
        rest.swap(events_);
        line = std::move(line_);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (line) {
        for (const Event& e : rest) {
            if (e.is_byte) line->transmit(e.byte);
            else line->settings_changed(e.settings);
        }
        line->stop();
    }
}

void Uart::connect(std::unique_ptr<SerialLine> line)
{
    std::shared_ptr<SerialLine> fresh(std::move(line));
    std::shared_ptr<SerialLine> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(line_);
        line_ = fresh;
        events_.clear();
        wire_.clear();
        rx_held_ = false;
        settings_sent_ = false;
        check_settings_locked();
    }
    wake_.notify_all();
    if (old) old->stop();
    if (fresh) fresh->start(this);
}

void Uart::reset()
{
    {
        std::lock_guard lock(mutex_);
        divisor_ = 12;
        lcr_ = 0x03;
        ier_ = mcr_ = scr_ = 0;
        rbr_ = 0;
        dr_ = oe_ = false;
        wire_.clear();
        rx_held_ = false;
        rx_last_done_ = 0;
        thr_full_ = tsr_full_ = thre_int_ = false;
        irq_line_ = false;
        check_settings_locked();
    }
    wake_.notify_all();
}

// ---- the bus side -----------------------------------------------------------

uint8_t Uart::in(uint16_t port)
{
    const uint16_t reg = static_cast<uint16_t>((port - base_) & 7);
    if (reg == msr) {
        // The far end is asked outside the lock.
        std::shared_ptr<SerialLine> line;
        uint8_t mcr;
        {
            std::lock_guard lock(mutex_);
            line = line_;
            mcr = mcr_;
        }
        uint8_t lines = 0;
        if (mcr & mcr_loop) {
            // Loopback: RTS to CTS, DTR to DSR, OUT1 to RI, OUT2 to DCD.
            if (mcr & mcr_rts) lines |= modem_cts;
            if (mcr & mcr_dtr) lines |= modem_dsr;
            if (mcr & mcr_out1) lines |= modem_ri;
            if (mcr & mcr_out2) lines |= modem_dcd;
        } else if (line) {
            lines = line->modem_status() & 0xF0;
        }
        std::lock_guard lock(mutex_);
        const uint8_t changed = lines ^ msr_lines_;
        uint8_t delta = 0;
        if (changed & modem_cts) delta |= 0x01;
        if (changed & modem_dsr) delta |= 0x02;
        if ((msr_lines_ & modem_ri) && !(lines & modem_ri)) delta |= 0x04;  // trailing edge of RI
        if (changed & modem_dcd) delta |= 0x08;
        msr_lines_ = lines;
        return static_cast<uint8_t>(lines | delta);
    }

    std::lock_guard lock(mutex_);
    const uint64_t now = now_ns();
    advance_locked(now);
    const bool dlab = (lcr_ & 0x80) != 0;
    uint8_t value = 0xFF;
    switch (reg) {
    case rbr_thr:
        if (dlab) {
            value = static_cast<uint8_t>(divisor_);
        } else {
            value = rbr_;
            dr_ = false;
            if (!wire_.empty()) wake_.notify_all();
        }
        break;
    case ier: value = dlab ? static_cast<uint8_t>(divisor_ >> 8) : ier_; break;
    case iir:
        value = static_cast<uint8_t>(pending_interrupt_locked());
        if (value == 0x02) thre_int_ = false;  // identified: the THRE interrupt is cleared
        break;
    case lcr: value = lcr_; break;
    case mcr: value = mcr_; break;
    case lsr:
        value = lsr_locked();
        oe_ = false;
        break;
    case scr: value = scr_; break;
    default: break;
    }
    update_irq_locked(now);
    return value;
}

void Uart::out(uint16_t port, uint8_t value)
{
    const uint16_t reg = static_cast<uint16_t>((port - base_) & 7);
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        const uint64_t now = now_ns();
        advance_locked(now);
        const uint64_t next_before = next_event_locked();
        const bool dlab = (lcr_ & 0x80) != 0;
        switch (reg) {
        case rbr_thr:
            if (dlab) {
                divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
                check_settings_locked();
            } else if (!tsr_full_) {
                // The shift register is free: the byte goes straight into it.
                tsr_ = value;
                tsr_full_ = true;
                tsr_done_ = now + settings_locked().frame_ns();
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
                check_settings_locked();
            } else {
                // Enabling the THRE interrupt while the holding register is
                // empty requests it at once.
                if ((value & 0x02) && !(ier_ & 0x02) && !thr_full_) thre_int_ = true;
                ier_ = value & 0x0F;
            }
            break;
        case lcr:
            lcr_ = value;
            check_settings_locked();
            break;
        case mcr:
            mcr_ = value & 0x1F;
            check_settings_locked();
            break;
        case scr: scr_ = value; break;
        default: break;  // IIR and the status registers are read-only
        }
        update_irq_locked(now);
        // The device thread only needs to hear of work for the line or an
        // earlier deadline.
        wake = !events_.empty() || next_event_locked() != next_before;
    }
    if (wake) wake_.notify_all();
}

// ---- the line side ----------------------------------------------------------

void Uart::receive(const uint8_t* data, size_t n)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || loopback()) return;  // in loopback the serial input is cut off
        const uint64_t now = now_ns();
        advance_locked(now);
        const size_t room = wire_capacity - std::min(wire_capacity, wire_.size());
        n = std::min(n, room);
        if (!n) return;
        if (wire_.empty()) {
            rx_head_done_ = std::max(now, rx_last_done_) + settings_locked().frame_ns();
            rx_held_ = false;
        }
        wire_.insert(wire_.end(), data, data + n);
    }
    wake_.notify_all();
}

size_t Uart::backlog() const
{
    std::lock_guard lock(mutex_);
    return wire_.size();
}

// ---- time ---------------------------------------------------------------------

LineSettings Uart::settings_locked() const
{
    LineSettings s;
    s.divisor = divisor_;
    s.lcr = static_cast<uint8_t>(lcr_ & 0x7F);
    // In loopback the modem outputs are held inactive.
    s.dtr = !loopback() && (mcr_ & mcr_dtr);
    s.rts = !loopback() && (mcr_ & mcr_rts);
    return s;
}

void Uart::check_settings_locked()
{
    const LineSettings s = settings_locked();
    if (settings_sent_ && s == sent_settings_) return;
    // Successive changes with no byte between them reach the line as one.
    if (!events_.empty() && !events_.back().is_byte) events_.pop_back();
    events_.push_back(Event{false, 0, s});
    sent_settings_ = s;
    settings_sent_ = true;
}

void Uart::finish_transmit_locked()
{
    const uint64_t t = tsr_done_;
    tsr_full_ = false;
    if (loopback()) put_received_locked(tsr_);
    else events_.push_back(Event{true, tsr_, {}});
    if (thr_full_) {
        tsr_ = thr_;
        thr_full_ = false;
        tsr_full_ = true;
        tsr_done_ = t + settings_locked().frame_ns();
        thre_int_ = true;
    }
}

void Uart::put_received_locked(uint8_t byte)
{
    if (dr_) oe_ = true;  // the unread byte is lost
    rbr_ = byte;
    dr_ = true;
}

bool Uart::deliver_received_locked(uint64_t now)
{
    if (dr_ && irq_line_ && !(pic_.mask() & (1u << irq_)) && now - irq_rise_ns_ < interrupt_grace_ns) {
        rx_held_ = true;
        return false;
    }
    const uint64_t done = rx_held_ ? now : rx_head_done_;
    rx_held_ = false;
    put_received_locked(wire_.front());
    wire_.pop_front();
    rx_last_done_ = done;
    if (!wire_.empty()) rx_head_done_ = done + settings_locked().frame_ns();
    // Each byte raises its own edge, so the line is looked at after every one.
    update_irq_locked(now);
    return true;
}

void Uart::advance_locked(uint64_t now)
{
    bool rx_blocked = false;
    for (;;) {
        const uint64_t tx_t = tsr_full_ ? tsr_done_ : never;
        const uint64_t rx_t = (!wire_.empty() && !rx_blocked) ? rx_head_done_ : never;
        if (tx_t <= now && tx_t <= rx_t) {
            finish_transmit_locked();
            update_irq_locked(now);
        } else if (rx_t <= now) {
            if (!deliver_received_locked(now)) rx_blocked = true;
        } else {
            break;
        }
    }
}

uint64_t Uart::next_event_locked() const
{
    uint64_t t = tsr_full_ ? tsr_done_ : never;
    if (!wire_.empty()) {
        uint64_t r = rx_head_done_;
        if (rx_held_) r = std::max(r, irq_rise_ns_ + interrupt_grace_ns);
        t = std::min(t, r);
    }
    return t;
}

void Uart::update_irq_locked(uint64_t now)
{
    const bool line = (mcr_ & mcr_out2) && !loopback() && pending_interrupt_locked() != 0x01;
    if (line && !irq_line_) {
        irq_rise_ns_ = now;
        pic_.raise(irq_);
    }
    irq_line_ = line;
}

uint8_t Uart::lsr_locked() const
{
    uint8_t v = 0;
    if (dr_) v |= lsr_dr;
    if (oe_) v |= lsr_oe;
    if (!thr_full_) v |= lsr_thre;
    if (!thr_full_ && !tsr_full_) v |= lsr_temt;
    return v;
}

int Uart::pending_interrupt_locked() const
{
    if ((ier_ & 0x04) && oe_) return 0x06;
    if ((ier_ & 0x01) && dr_) return 0x04;
    if ((ier_ & 0x02) && thre_int_) return 0x02;
    return 0x01;
}

void Uart::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        advance_locked(now_ns());
        if (!events_.empty()) {
            std::deque<Event> batch;
            batch.swap(events_);
            std::shared_ptr<SerialLine> line = line_;
            lock.unlock();
            if (line)
                for (const Event& e : batch) {
                    if (e.is_byte) line->transmit(e.byte);
                    else line->settings_changed(e.settings);
                }
            lock.lock();
            continue;
        }
        const uint64_t next = next_event_locked();
        if (next == never) {
            wake_.wait(lock);
        } else {
            const uint64_t now = now_ns();
            if (next <= now) continue;
            wake_.wait_for(lock, std::chrono::nanoseconds(next - now));
        }
    }
}

// ---- the machine's two ports ----------------------------------------------------

namespace {

// Never destroyed: interrupt handlers may read them while the process ends.
Uart* ports[2] = {nullptr, nullptr};

void stop_serial_ports()
{
    for (Uart* p : ports)
        if (p) p->stop();
}

}  // namespace

Uart& com_port(int index)
{
    Machine::get();
    return *ports[index & 1];
}

void install_serial_ports(Machine& machine)
{
    constexpr uint16_t bases[2] = {0x3F8, 0x2F8};
    constexpr int irqs[2] = {4, 3};
    const Settings& s = machine.host().settings();
    for (int i = 0; i < 2; ++i) {
        ports[i] = new Uart(machine.pic(), bases[i], irqs[i]);
        machine.attach(bases[i], static_cast<uint16_t>(bases[i] + 7), ports[i]);
        ports[i]->connect(open_serial_line(i, s.com[i], machine.host().glove_sim()));
    }
    std::atexit(stop_serial_ports);
}

}  // namespace pc
