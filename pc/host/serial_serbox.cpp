/*
 * Plays the glove box at the far end of the port. transmit converts the PC's bytes to the box's
 * format and feeds the protocol; each request it accepts queues a due time, and the timeline later
 * calls answer, which samples the glove and sends a packet back through the same conversion. start
 * must come first, as bytes sent without a receiver are dropped.
 */
#include "pc/host/serial_serbox.h"

namespace pc {

SerboxLine::SerboxLine(GloveSim glove, Timeline& clock) : glove_(std::move(glove)), clock_(clock) {}

SerboxLine::~SerboxLine() { stop(); }

void SerboxLine::start(LineReceiver* receiver) { receiver_ = receiver; }

void SerboxLine::stop()
{
    clock_.cancel(answer_event_);
    answers_.clear();
    receiver_ = nullptr;
}

void SerboxLine::settings_changed(const LineSettings& settings) { port_ = settings; }

void SerboxLine::transmit(uint8_t byte)
{
    if (!receiver_) return;
    heard_.clear();
    reframe(&byte, 1, port_, box_line(), &heard_);
    for (uint8_t b : heard_) {
        if (protocol_.feed(b)) answers_.push_back(clock_.now() + box_processing_ns);
        if (protocol_.mode() < 0) answers_.clear();  // ESC LF drops requests not yet answered
    }
    if (answers_.empty()) clock_.cancel(answer_event_);
    // One event serves the whole queue: it is set for the front entry, and answer sets it again
    // for the next.
    if (!answers_.empty() && !clock_.queued(answer_event_)) clock_.schedule(answer_event_, answers_.front());
}

void SerboxLine::answer(void* self, uint64_t at)
{
    SerboxLine& s = *static_cast<SerboxLine*>(self);
    if (s.answers_.empty()) return;
    s.answers_.pop_front();
    if (s.glove_.present()) s.box_glove_.heard(s.glove_.sample(at), at);
    const auto packet = box_packet(s.box_glove_.answer(at));
    s.wire_.clear();
    reframe(packet.data(), packet.size(), box_line(), s.port_, &s.wire_);
    if (s.receiver_ && !s.wire_.empty()) s.receiver_->receive(s.wire_.data(), s.wire_.size());
    if (!s.answers_.empty()) s.clock_.schedule(s.answer_event_, s.answers_.front());
}

}  // namespace pc
