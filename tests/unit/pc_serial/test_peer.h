// A serial line whose far end is the test itself: it records what the UART
// sends and the settings it drives, and puts bytes on the wire on demand.
// Optionally it answers each byte sent, as a device on the line would.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/serial_line.h"
#include "pc/uart.h"

namespace serial_test {

class TestPeer : public pc::SerialLine {
public:
    using Responder = std::function<void(uint8_t byte, TestPeer& peer)>;

    void start(pc::LineReceiver* receiver) override { receiver_ = receiver; }
    void stop() override { receiver_ = nullptr; }
    void transmit(uint8_t byte) override
    {
        sent_.push_back(byte);
        sent_at_.push_back(pc::now_ns());
        // A copy: the responder may set another one.
        const Responder r = responder_;
        if (r) r(byte, *this);
    }
    void settings_changed(const pc::LineSettings& s) override
    {
        settings_ = s;
        ++settings_changes_;
    }
    uint8_t modem_status() override { return modem_; }

    // Puts bytes on the wire towards the UART.
    void send(const std::vector<uint8_t>& bytes)
    {
        if (receiver_ && !bytes.empty()) receiver_->receive(bytes.data(), bytes.size());
    }
    size_t backlog() { return receiver_ ? receiver_->backlog() : 0; }

    // Waits until at least n bytes have been sent; false after `seconds`.
    bool wait_sent(size_t n, double seconds = 5);
    std::vector<uint8_t> sent() { return sent_; }
    std::vector<uint64_t> sent_at() { return sent_at_; }
    void clear_sent()
    {
        sent_.clear();
        sent_at_.clear();
    }
    pc::LineSettings settings() { return settings_; }
    int settings_changes() { return settings_changes_; }
    void set_responder(Responder r) { responder_ = std::move(r); }
    void set_modem(uint8_t lines) { modem_ = lines; }

private:
    pc::LineReceiver* receiver_ = nullptr;
    std::vector<uint8_t> sent_;
    std::vector<uint64_t> sent_at_;
    pc::LineSettings settings_;
    int settings_changes_ = 0;
    Responder responder_;
    uint8_t modem_ = 0;
};

// Puts a fresh peer on COM1 or COM2 (index 0 or 1), which is reset to its
// power-on state; the port owns the peer.
inline TestPeer* attach_peer(int index)
{
    auto peer = std::make_unique<TestPeer>();
    TestPeer* p = peer.get();
    pc::com_port(index).connect(std::move(peer));
    pc::com_port(index).reset();
    return p;
}

// Polls `done` for up to `seconds` of the machine's time, letting 100 us
// pass between looks.
template <typename Done>
bool wait_until(Done done, double seconds = 5)
{
    pc::Machine& m = pc::Machine::get();
    const uint64_t end = m.clock().now() + static_cast<uint64_t>(seconds * 1e9);
    while (!done()) {
        if (m.clock().now() > end) return false;
        m.delay_ns(100'000);
    }
    return true;
}

inline bool TestPeer::wait_sent(size_t n, double seconds)
{
    return wait_until([&] { return sent().size() >= n; }, seconds);
}

// Waits until every byte put on the wire has reached the receive register
// and been read from it (by an interrupt handler).
inline bool settle(TestPeer* peer, uint16_t base, double seconds = 5)
{
    return wait_until([&] { return peer->backlog() == 0 && !(pc::in8(static_cast<uint16_t>(base + 5)) & 0x01); },
                      seconds);
}

// Sets the divisor latch directly (keeping the line format).
inline void set_divisor(uint16_t base, uint16_t divisor)
{
    const uint8_t lcr = pc::in8(static_cast<uint16_t>(base + 3));
    pc::out8(static_cast<uint16_t>(base + 3), static_cast<uint8_t>(lcr | 0x80));
    pc::out16(base, divisor);
    pc::out8(static_cast<uint16_t>(base + 3), lcr);
}

}  // namespace serial_test
