// The built-in glove interface box on an emulated serial port: it hears and
// answers only at its own rate and format (19200 bit/s, 8N1), so a port set
// otherwise exchanges garbage with it, and answers each request from the
// simulated glove after a short processing time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/host/glove_sim.h"
#include "pc/host/serial_box.h"
#include "pc/serial_line.h"

namespace pc {

class SerboxLine : public SerialLine {
public:
    explicit SerboxLine(GloveSim glove);
    ~SerboxLine() override;

    void start(LineReceiver* receiver) override;
    void stop() override;
    void transmit(uint8_t byte) override;
    void settings_changed(const LineSettings& settings) override;
    uint8_t modem_status() override { return modem_cts | modem_dsr | modem_dcd; }

private:
    void run();

    GloveSim glove_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stopping_ = false;
    LineReceiver* receiver_ = nullptr;
    LineSettings port_;            // how the PC's end is set
    BoxProtocol protocol_;
    BoxGlove box_glove_;
    std::deque<uint64_t> answers_;  // when each requested packet is due
    std::vector<uint8_t> heard_;
};

}  // namespace pc
