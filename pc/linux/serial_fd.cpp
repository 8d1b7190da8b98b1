/*
 * Connects a serial line to a descriptor, either a pseudo-terminal or a serial device of the host.
 * FdLine does the shared work: it writes single bytes and reads no more than the receiver has room
 * for. PtyLine adds the slave end, and TtyLine adds line settings, modem signals and reopening a
 * device that went away. A fixed table keeps each device's earlier termios, so that it can be put
 * back by stop or by the restorers given to add_restorer.
 */
#include "pc/linux/serial_fd.h"

#include "pc/linux/signals.h"
#include "pc/host/notes.h"
#include "pc/linux/wait_set.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pc {

namespace {

// Bytes handed to the UART ahead of its wire at most; the rest wait in the
// kernel, as they would in a real line's buffers.
constexpr size_t max_ahead = 32;

// ---- termios restored on signals ----------------------------------------------

struct SavedTty {
    // Set last when an entry is filled and cleared first when it is renewed, so that a restorer
    // passes over an entry in the middle of a change.
    volatile sig_atomic_t used;
    volatile sig_atomic_t configured;  // `active` holds the line's own settings
    // -1 while the device is gone; the restorers then leave the entry alone.
    int fd;
    struct termios termios;  // as the device was before
    struct termios active;   // as the line set it up
};
constexpr int max_ttys = 4;
SavedTty saved_ttys[max_ttys];
std::mutex saved_mutex;

// Takes no lock: a signal can arrive while the interrupted thread holds saved_mutex, and waiting
// for it would then never end.
void restore_all_ttys()
{
    for (SavedTty& s : saved_ttys)
        if (s.used && s.fd >= 0) tcsetattr(s.fd, TCSANOW, &s.termios);
}

// Continued after a stop: each line gets its own settings back.
void resume_all_ttys()
{
    for (SavedTty& s : saved_ttys)
        if (s.used && s.configured && s.fd >= 0) tcsetattr(s.fd, TCSANOW, &s.active);
}

// Returns the index of the entry taken, or -1 when all max_ttys are in use.
int save_tty(int fd, const struct termios& t)
{
    std::lock_guard lock(saved_mutex);
    add_restorer(restore_all_ttys, resume_all_ttys);
    for (int i = 0; i < max_ttys; ++i)
        if (!saved_ttys[i].used) {
            saved_ttys[i].fd = fd;
            saved_ttys[i].termios = t;
            saved_ttys[i].configured = 0;
            saved_ttys[i].used = 1;
            return i;
        }
    return -1;
}

void note_tty_settings(int slot, const struct termios& t)
{
    std::lock_guard lock(saved_mutex);
    if (slot < 0 || !saved_ttys[slot].used) return;
    // Cleared while `active` is overwritten, so that a resume in between does not apply half of
    // the new settings.
    saved_ttys[slot].configured = 0;
    saved_ttys[slot].active = t;
    saved_ttys[slot].configured = 1;
}

// The device went away (fd -1: nothing to put back) or came back under a
// new descriptor: its own settings now are what is put back.
void renew_tty(int slot, int fd, const struct termios& t)
{
    std::lock_guard lock(saved_mutex);
    if (slot < 0) return;
    SavedTty& s = saved_ttys[slot];
    s.used = 0;
    s.configured = 0;
    s.fd = fd;
    s.termios = t;
    s.used = 1;
}

// Needs a valid slot and a descriptor that is still open. A second call finds `used` at 0 and does
// nothing.
void restore_tty(int slot)
{
    std::lock_guard lock(saved_mutex);
    SavedTty& s = saved_ttys[slot];
    if (!s.used) return;
    if (s.fd >= 0) tcsetattr(s.fd, TCSANOW, &s.termios);
    s.configured = 0;
    s.used = 0;
}

// Compares by ratio, not by difference: 14400 is 1.5 times 9600 but 19200 is only 1.33 times
// 14400, so it gets B19200. A rate of 0 is treated as 1 in the division and ends at B50.
speed_t nearest_speed(uint32_t rate)
{
    struct Speed { uint32_t rate; speed_t code; };
    static constexpr Speed speeds[] = {
        {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},     {200, B200},
        {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
        {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
    };
    speed_t best = B9600;
    double best_ratio = 1e9;
    for (const Speed& s : speeds) {
        const double ratio = rate > s.rate ? double(rate) / s.rate : double(s.rate) / std::max<uint32_t>(rate, 1);
        if (ratio < best_ratio) {
            best_ratio = ratio;
            best = s.code;
        }
    }
    return best;
}

}  // namespace

// ---- the reader -------------------------------------------------------------------

FdLine::FdLine(int fd, std::string port) : fd_(fd), port_(std::move(port)) {}

FdLine::~FdLine()
{
    // Named with its class because the derived parts are already destroyed at this point.
    FdLine::stop();
    if (fd_ >= 0) close(fd_);
}

void FdLine::start(LineReceiver* receiver) { receiver_ = receiver; }

// Without a receiver wants_input is false, so read_input does nothing until the next start.
void FdLine::stop() { receiver_ = nullptr; }

void FdLine::transmit(uint8_t byte)
{
    if (fd_ < 0) return;  // gone: the byte is lost, as on a cable with nothing at its end
    // A full buffer on the far side loses the byte, as a line would.
    for (int tries = 0; tries < 3; ++tries) {
        // Only an interrupted call is repeated, at most three attempts in all; other errors drop
        // the byte.
        if (write(fd_, &byte, 1) >= 0 || errno != EINTR) return;
    }
}

bool FdLine::wants_input() const { return receiver_ && !failed_ && fd_ >= 0 && receiver_->backlog() < max_ahead; }

// Ends reading for this line by setting failed_, while the descriptor stays open. TtyLine has its
// own version, which tries to get the device back.
void FdLine::lost(const char* why)
{
    note("%s: the line failed (%s); nothing more is received", port_.c_str(), why);
    failed_ = true;
}

// Takes ownership of the new descriptor and closes the old one; -1 leaves the line without a
// device.
void FdLine::replace_fd(int fd)
{
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

void FdLine::read_input()
{
    if (!wants_input()) return;
    uint8_t buf[max_ahead];
    // wants_input has made sure that this is at least 1, so a result of 0 never stems from an
    // empty request. With a backlog of 30, 2 bytes are read.
    const size_t room = max_ahead - receiver_->backlog();
    const ssize_t got = read(fd_, buf, room);
    if (got > 0) {
        receiver_->receive(buf, static_cast<size_t>(got));
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got < 0 && far_end_pending(errno)) return;
    if (got == 0) {
        // A raw terminal reads nothing as 0 bytes; only a hang-up ends it.
        struct pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return;
    }
    lost(got < 0 ? std::strerror(errno) : "hung up");
}

// ---- pseudo-terminal ----------------------------------------------------------------

PtyLine::PtyLine(int master, int slave, std::string name, std::string port)
    : FdLine(master, std::move(port)), slave_(slave), name_(std::move(name))
{
}

PtyLine::~PtyLine()
{
    stop();
    close(slave_);
}

std::unique_ptr<PtyLine> PtyLine::open(const std::string& port, std::string* error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        *error = std::strerror(errno);
        close(master);
        return nullptr;
    }
    // The line keeps the slave end open itself, so that the master does not report a hang-up
    // whenever an outside program closes its end.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        *error = std::strerror(errno);
        close(master);
        return nullptr;
    }
    struct termios t;
    if (tcgetattr(slave, &t) == 0) {
        // Raw mode turns off echo, line editing and newline conversion, so bytes pass unchanged.
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<PtyLine>(new PtyLine(master, slave, name, port));
}

// ---- host serial device ----------------------------------------------------------

TtyLine::TtyLine(int fd, int slot, std::string path, std::string port)
    : FdLine(fd, std::move(port)), slot_(slot), path_(std::move(path))
{
}

// Puts the device's settings back while the descriptor is open; the base destructor closes it
// afterwards.
TtyLine::~TtyLine() { TtyLine::stop(); }

std::unique_ptr<TtyLine> TtyLine::open(const std::string& path, const std::string& port, std::string* error)
{
    // O_NONBLOCK keeps the open from waiting for a carrier signal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    struct termios t;
    if (tcgetattr(fd, &t) != 0) {
        *error = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    // The settings are saved before the line changes them, so that stop can put them back.
    const int slot = save_tty(fd, t);
    if (slot < 0) {
        *error = "too many serial devices open";
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<TtyLine>(new TtyLine(fd, slot, path, port));
}

void TtyLine::stop()
{
    FdLine::stop();
    if (slot_ >= 0) restore_tty(slot_);
    // Makes a later stop, such as the destructor's, skip the restore, and keeps retry from opening
    // the device again.
    slot_ = -1;
}

// Turns the line's settings into termios flags, starting from raw mode. The data bits must be 5 to
// 8, as they index the table: 8 picks sizes[3], CS8.
void line_termios(const LineSettings& s, struct termios* t)
{
    cfmakeraw(t);
    t->c_cflag &= static_cast<tcflag_t>(~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS));
    constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
    t->c_cflag |= sizes[s.data_bits() - 5] | CLOCAL | CREAD;
    // Counted in halves: 2 is one stop bit, while 3 and 4 both ask for CSTOPB.
    if (s.stop_half_bits() > 2) t->c_cflag |= CSTOPB;
    if (s.parity()) {
        t->c_cflag |= PARENB;
        // With CMSPAR, PARODD selects mark and its absence selects space, so stick with even
        // parity sends a 0 bit.
        if (s.stick_parity()) t->c_cflag |= CMSPAR | (s.even_parity() ? 0 : PARODD);  // space or mark
        else if (!s.even_parity()) t->c_cflag |= PARODD;
    }
    // With both at 0 a read returns at once, with 0 bytes when nothing waits; read_input tells
    // that from a hang-up by polling.
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
    const speed_t speed = nearest_speed(s.bit_rate());
    cfsetispeed(t, speed);
    cfsetospeed(t, speed);
}

void TtyLine::lost(const char* why)
{
    note("%s: '%s' went away (%s); it is opened again when it comes back", port().c_str(), path_.c_str(), why);
    struct termios none {};
    // The table lets go of the descriptor before it is closed, so a restorer cannot act on a
    // number that has been closed or reused.
    renew_tty(slot_, -1, none);
    replace_fd(-1);
    gone_ = true;
    retry_at_ = monotonic_ns() + retry_interval_ns;
}

void TtyLine::retry(uint64_t now_ns)
{
    if (!gone_ || now_ns < retry_at_ || slot_ < 0) return;
    // Set before the attempt, so that a failed one also waits a full interval.
    retry_at_ = now_ns + retry_interval_ns;
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct termios t;
    if (tcgetattr(fd, &t) != 0) {
        close(fd);
        return;
    }
    // Records the settings the device came back with before apply changes them.
    renew_tty(slot_, fd, t);
    replace_fd(fd);
    gone_ = false;
    if (have_settings_) apply(settings_);
    note("%s: '%s' is back, with the line's settings", port().c_str(), path_.c_str());
}

// Settings that arrive while the device is gone are kept, and retry applies them once it is back.
void TtyLine::settings_changed(const LineSettings& s)
{
    settings_ = s;
    have_settings_ = true;
    if (!gone_) apply(s);
}

void TtyLine::apply(const LineSettings& s)
{
    struct termios t;
    // Starts from the device's current state, so what line_termios leaves untouched is kept.
    if (tcgetattr(fd(), &t) != 0) return;
    line_termios(s, &t);
    tcsetattr(fd(), TCSANOW, &t);
    // These are the settings resume_all_ttys puts back after a stop.
    note_tty_settings(slot_, t);
    int bits = 0;
    if (ioctl(fd(), TIOCMGET, &bits) == 0) {
        // Only DTR and RTS are replaced; the other bits go back as they were read.
        bits = (bits & ~(TIOCM_DTR | TIOCM_RTS)) | (s.dtr ? TIOCM_DTR : 0) | (s.rts ? TIOCM_RTS : 0);
        ioctl(fd(), TIOCMSET, &bits);
    }
    // The break is a state that lasts until it is cleared, so it is set or cleared on each call.
    ioctl(fd(), s.break_on() ? TIOCSBRK : TIOCCBRK);
}

uint8_t TtyLine::modem_status()
{
    int bits = 0;
    // A failed query, as with descriptor -1 while the device is gone, reports all signals off.
    if (ioctl(fd(), TIOCMGET, &bits) != 0) return 0;
    uint8_t v = 0;
    if (bits & TIOCM_CTS) v |= modem_cts;
    if (bits & TIOCM_DSR) v |= modem_dsr;
    if (bits & TIOCM_RNG) v |= modem_ri;
    if (bits & TIOCM_CAR) v |= modem_dcd;
    return v;
}

}  // namespace pc
