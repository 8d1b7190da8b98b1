/*
 * Joins up to two serial lines to the page's JavaScript. Each line enters itself in a two-slot
 * table when built. Sent bytes and new settings go straight out to the page, while incoming bytes
 * are fetched only when web_serial_take polls the table and passes them to each line's receiver.
 */
#include "pc/web/web_serial.h"

#include <cstdint>
#include <cstdio>

extern "C" {
// pc/web/library_web.js
void deskvr_web_serial_open(int index);
void deskvr_web_serial_settings(int index, int bit_rate, int data_bits, int parity, int stop_bits, int dtr, int rts);
void deskvr_web_serial_send(int index, int byte);
int deskvr_web_serial_take(int index, uint8_t* bytes, int max);
}

namespace pc {

namespace {

class WebSerialLine;
WebSerialLine* lines[2] = {nullptr, nullptr};

class WebSerialLine : public SerialLine {
public:
    explicit WebSerialLine(int index) : index_(index)
    {
        lines[index] = this;
        deskvr_web_serial_open(index);
    }
    ~WebSerialLine() override
    {
        // A newer line on the same index may hold the slot by now, and clearing it would end that
        // line's polling.
        if (lines[index_] == this) lines[index_] = nullptr;
    }
    void start(LineReceiver* receiver) override { receiver_ = receiver; }
    void stop() override { receiver_ = nullptr; }
    void transmit(uint8_t byte) override { deskvr_web_serial_send(index_, byte); }
    void settings_changed(const LineSettings& s) override
    {
        // 0 is none, 1 odd, 2 even.
        const int parity = !s.parity() ? 0 : s.even_parity() ? 2 : 1;
        // Stop bits come in halves: 2 goes out as 1, while 3 or 4 go out as 2.
        deskvr_web_serial_settings(index_, static_cast<int>(s.bit_rate()), s.data_bits(), parity,
                                   s.stop_half_bits() > 2 ? 2 : 1, s.dtr, s.rts);
    }
    uint8_t modem_status() override { return modem_cts | modem_dsr | modem_dcd; }

    // What came from the port, as much as the wire takes now.
    void take()
    {
        // Above a backlog of 4 nothing is fetched until a later poll.
        if (!receiver_ || receiver_->backlog() > 4) return;
        uint8_t bytes[64];
        const int n = deskvr_web_serial_take(index_, bytes, sizeof bytes);
        if (n > 0) receiver_->receive(bytes, static_cast<size_t>(n));
    }

private:
    int index_;
    LineReceiver* receiver_ = nullptr;
};

}  // namespace

std::unique_ptr<SerialLine> open_web_serial(int index)
{
    // The low bit keeps the index inside the table: 2 becomes 0, 3 becomes 1.
    return std::make_unique<WebSerialLine>(index & 1);
}

void web_serial_take()
{
    for (WebSerialLine* l : lines)
        if (l) l->take();
}

}  // namespace pc
