// Serial lines that end in a host file descriptor: a pseudo-terminal for an
// outside program, or a host serial device driven with termios.
#pragma once

#include <errno.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "pc/serial_line.h"

namespace pc {

// The common part: received bytes are handed to the UART as fast as its
// wire takes them (the rest wait in the kernel), when the host's one wait
// finds the descriptor readable; bytes the UART sends are written at once.
class FdLine : public SerialLine {
public:
    ~FdLine() override;
    void start(LineReceiver* receiver) override;
    void stop() override;
    void transmit(uint8_t byte) override;

    int fd() const { return fd_; }
    // Whether the line takes input now: someone listens, the wire has room,
    // and the line has not failed.
    bool wants_input() const;
    // Reads what the descriptor has, as much as the wire takes; a line that
    // hangs up or fails is reported once (lost()).
    void read_input();
    // When retry() should run next (host time, ~0: never), and the retry
    // itself, for a line that can come back after it went away.
    virtual uint64_t retry_at() const { return ~0ull; }
    virtual void retry(uint64_t) {}

protected:
    // `fd` is owned from now on; `port` names the port in messages ("COM1").
    FdLine(int fd, std::string port);
    const std::string& port() const { return port_; }
    // A read error that only means the far end is not there yet.
    virtual bool far_end_pending(int) const { return false; }
    // The line hung up or failed: by default it is read no more.
    virtual void lost(const char* why);
    // Puts another descriptor (or -1) in place of the line's own, closing it.
    void replace_fd(int fd);

private:
    int fd_;
    std::string port_;
    LineReceiver* receiver_ = nullptr;
    bool failed_ = false;
};

// A pseudo-terminal in raw mode without echo. The PC holds its slave side
// open, so bytes sent before an outside program opens it wait there.
class PtyLine : public FdLine {
public:
    // Null with the reason in `error` when no pseudo-terminal can be made.
    static std::unique_ptr<PtyLine> open(const std::string& port, std::string* error);
    ~PtyLine() override;
    // The slave's name, /dev/pts/N.
    const std::string& name() const { return name_; }
    void settings_changed(const LineSettings&) override {}
    uint8_t modem_status() override { return modem_cts | modem_dsr | modem_dcd; }

protected:
    // The other side not open yet reads EIO: the line waits for its far end.
    bool far_end_pending(int err) const override { return err == EIO; }

private:
    PtyLine(int master, int slave, std::string name, std::string port);
    int slave_;
    std::string name_;
};

// Raw mode at the line's rate (the nearest the host has), size, parity and
// stop bits, receiver on, modem control lines not waited for.
void line_termios(const LineSettings& settings, struct termios* t);

// A host serial device: raw mode at the rate and format the program set, DTR
// and RTS from the modem control register; its settings are put back when
// the line stops, at exit and on fatal signals. A device that hangs up or
// vanishes (unplugged, its program ended) is opened again when it comes
// back, with the same line settings; each way is said in a note.
class TtyLine : public FdLine {
public:
    static std::unique_ptr<TtyLine> open(const std::string& path, const std::string& port, std::string* error);
    ~TtyLine() override;
    void stop() override;
    void settings_changed(const LineSettings& settings) override;
    uint8_t modem_status() override;
    uint64_t retry_at() const override { return gone_ ? retry_at_ : ~0ull; }
    void retry(uint64_t now_ns) override;

    static constexpr uint64_t retry_interval_ns = 250'000'000;

protected:
    void lost(const char* why) override;

private:
    TtyLine(int fd, int slot, std::string path, std::string port);
    void apply(const LineSettings& settings);

    int slot_;  // in the table the signal handler restores from
    std::string path_;
    LineSettings settings_;
    bool have_settings_ = false;
    bool gone_ = false;
    uint64_t retry_at_ = 0;
};

}  // namespace pc
