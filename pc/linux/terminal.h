// The terminal the program was started from, as a second keyboard: raw
// input (no echo, no line editing, Ctrl+C still interrupting), restored at
// exit and on fatal signals.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class Keyboard;

// Turns the bytes a terminal sends into BIOS key codes.
class TerminalDecoder {
public:
    struct Key {
        uint16_t code;
        uint8_t flags;  // shift flags that came with it
    };
    // Feeds bytes; complete keys are handed to `emit`. An Esc byte that is
    // not followed by more within the escape delay is the Esc key.
    template <typename Emit>
    void feed(const char* data, size_t n, uint64_t now_ns, Emit emit)
    {
        pending_.append(data, n);
        if (n) last_byte_ns_ = now_ns;
        decode(now_ns, [&](Key k) { emit(k); });
    }
    template <typename Emit>
    void flush(uint64_t now_ns, Emit emit)
    {
        decode(now_ns, [&](Key k) { emit(k); });
    }

    static constexpr uint64_t escape_delay_ns = 40'000'000;
    // When a lone Esc byte becomes the Esc key (host time); ~0 when nothing
    // is half decoded.
    uint64_t deadline() const { return pending_.empty() ? ~0ull : last_byte_ns_ + escape_delay_ns; }

private:
    template <typename Emit>
    void decode(uint64_t now_ns, Emit emit);
    // Decodes one key from the start of pending_; returns bytes used, 0 when
    // more bytes are needed.
    size_t decode_one(bool timed_out, Key* key, bool* skip);

    std::string pending_;
    uint64_t last_byte_ns_ = 0;
};

template <typename Emit>
void TerminalDecoder::decode(uint64_t now_ns, Emit emit)
{
    while (!pending_.empty()) {
        Key key{0, 0};
        bool skip = false;
        const bool timed_out = now_ns - last_byte_ns_ >= escape_delay_ns;
        const size_t used = decode_one(timed_out, &key, &skip);
        if (!used) return;
        pending_.erase(0, used);
        if (!skip) emit(key);
    }
}

class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool active() const { return active_; }
    // The descriptor the terminal's keys come from (-1 when inactive). A
    // program started in the background takes the terminal here and in
    // poll() once it is in the foreground.
    int fd();
    // Reads what the terminal has sent and puts the keys into the buffer,
    // a lone Esc once its delay has passed on the host's clock.
    void poll(Keyboard& keyboard);
    // When poll() must run again even without input (host time, ~0: never).
    uint64_t deadline() const { return decoder_.deadline(); }
    // Puts the terminal back as it was (also safe from a signal handler).
    static void restore();

private:
    void take_front();

    bool active_ = false;
    bool waiting_for_front_ = false;
    TerminalDecoder decoder_;
};

}  // namespace pc
