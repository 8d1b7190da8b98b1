#include "pc/host/serial_serbox.h"

#include <chrono>

#include "pc/clock.h"

namespace pc {

SerboxLine::SerboxLine(GloveSim glove) : glove_(std::move(glove)) {}

SerboxLine::~SerboxLine() { stop(); }

void SerboxLine::start(LineReceiver* receiver)
{
    std::lock_guard lock(mutex_);
    receiver_ = receiver;
    stopping_ = false;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void SerboxLine::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

void SerboxLine::settings_changed(const LineSettings& settings)
{
    std::lock_guard lock(mutex_);
    port_ = settings;
}

void SerboxLine::transmit(uint8_t byte)
{
    bool asked = false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        heard_.clear();
        reframe(&byte, 1, port_, box_line(), &heard_);
        for (uint8_t b : heard_) {
            if (protocol_.feed(b)) {
                answers_.push_back(now_ns() + box_processing_ns);
                asked = true;
            }
            if (protocol_.mode() < 0) answers_.clear();  // ESC LF drops requests not yet answered
        }
    }
    if (asked) wake_.notify_all();
}

void SerboxLine::run()
{
    std::vector<uint8_t> wire;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (answers_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const uint64_t now = now_ns();
        if (answers_.front() > now) {
            wake_.wait_for(lock, std::chrono::nanoseconds(answers_.front() - now));
            continue;
        }
        answers_.pop_front();
        if (glove_.present()) box_glove_.heard(glove_.sample(now), now);
        const auto packet = box_packet(box_glove_.answer(now));
        wire.clear();
        reframe(packet.data(), packet.size(), box_line(), port_, &wire);
        LineReceiver* receiver = receiver_;
        lock.unlock();
        if (receiver && !wire.empty()) receiver->receive(wire.data(), wire.size());
        lock.lock();
    }
}

}  // namespace pc
