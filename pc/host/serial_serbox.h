// The built-in glove interface box on an emulated serial port: it hears and
// answers only at its own rate and format (19200 bit/s, 8N1), so a port set
// otherwise exchanges garbage with it, and answers each request from the
// simulated glove after a short processing time, on the machine's timeline.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "pc/host/glove_sim.h"
#include "pc/host/serial_box.h"
#include "pc/serial_line.h"
#include "pc/timeline.h"

namespace pc {

class SerboxLine : public SerialLine {
public:
    SerboxLine(GloveSim glove, Timeline& clock);
    ~SerboxLine() override;

    void start(LineReceiver* receiver) override;
    void stop() override;
    void transmit(uint8_t byte) override;
    void settings_changed(const LineSettings& settings) override;
    uint8_t modem_status() override { return modem_cts | modem_dsr | modem_dcd; }

private:
    static void answer(void* self, uint64_t at);

    GloveSim glove_;
    Timeline& clock_;
    Event answer_event_{&SerboxLine::answer, this};
    LineReceiver* receiver_ = nullptr;
    LineSettings port_;            // how the PC's end is set
    BoxProtocol protocol_;
    BoxGlove box_glove_;
    std::deque<uint64_t> answers_;  // when each requested packet is due
    std::vector<uint8_t> heard_;
    std::vector<uint8_t> wire_;
};

}  // namespace pc
