// A glove box played by the test on COM1: it speaks the box's protocol
// through a test peer, answers each request with the sample the test sets,
// and can put extra bytes in front of an answer.
#pragma once

#include <vector>

#include "pc/host/serial_box.h"
#include "pc_serial/test_peer.h"

namespace serial_test {

class BoxPeer {
public:
    explicit BoxPeer(int index = 0) : peer_(attach_peer(index))
    {
        peer_->set_responder([this](uint8_t byte, TestPeer& p) {
            if (!box_.feed(byte)) return;
            ++requests_;
            std::vector<uint8_t> answer;
            answer.swap(prefix_);
            if (short_by_ < 0) {
                const auto packet = pc::box_packet(sample_);
                answer.insert(answer.end(), packet.begin(), packet.end());
            } else if (short_by_ > 0) {
                const auto packet = pc::box_packet(sample_);
                answer.insert(answer.end(), packet.begin(), packet.end() - short_by_);
                short_by_ = -1;
            }
            p.send(answer);
        });
    }
    TestPeer* peer() { return peer_; }
    void set_sample(const pc::GloveSample& g) { sample_ = g; }
    // Bytes sent before the next answer.
    void prefix_next(std::vector<uint8_t> bytes) { prefix_ = std::move(bytes); }
    // The next answer loses its last n bytes.
    void shorten_next(int n) { short_by_ = n; }
    int requests() { return requests_; }
    int mode() { return box_.mode(); }

private:
    TestPeer* peer_;
    pc::BoxProtocol box_;
    pc::GloveSample sample_;
    std::vector<uint8_t> prefix_;
    int short_by_ = -1;
    int requests_ = 0;
};

}  // namespace serial_test
