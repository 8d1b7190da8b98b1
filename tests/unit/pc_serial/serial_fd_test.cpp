// Lines that end on the host: a pseudo-terminal for an outside program, a
// host serial device (here the slave side of a pseudo-terminal the test
// makes), and the one-line reports of lines that cannot be had.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/linux/serial_fd.h"
#include "pc/host/serial_open.h"
#include "pc/linux/signals.h"
#include "pc/pc.h"
#include "pc/uart.h"
#include "pc_serial/test_peer.h"

namespace {

constexpr uint16_t base = 0x3F8;

// What `f` writes on the error stream.
template <typename F>
std::string stderr_of(F f)
{
    std::fflush(stderr);
    char path[] = "/tmp/serial_fd_test_XXXXXX";
    const int tmp = mkstemp(path);
    const int saved = dup(2);
    dup2(tmp, 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    lseek(tmp, 0, SEEK_SET);
    char buf[512];
    ssize_t n;
    while ((n = read(tmp, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(tmp);
    unlink(path);
    return text;
}

// Reads up to n bytes within `seconds`.
std::vector<uint8_t> read_some(int fd, size_t n, double seconds = 3)
{
    std::vector<uint8_t> got;
    serial_test::wait_until(
        [&] {
            struct pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                uint8_t buf[64];
                const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
                if (r > 0) got.insert(got.end(), buf, buf + r);
            }
            return got.size() >= n;
        },
        seconds);
    return got;
}

void program_line(uint16_t divisor, uint8_t lcr)
{
    serial_test::set_divisor(base, divisor);
    pc::out8(base + 3, lcr);
    pc::out8(base + 4, 0x03);
}

void send_bytes(const std::string& s)
{
    for (char c : s) {
        while (!(pc::in8(base + 5) & 0x20)) pc::delay_ms(1);
        pc::out8(base, static_cast<uint8_t>(c));
    }
}

// What the host's wait does when the line's descriptor is readable; the
// tests run on the null platform, which has no wait of its own.
void read_line(int port)
{
    if (auto* line = dynamic_cast<pc::FdLine*>(pc::com_port(port).line())) line->read_input();
}

std::string poll_received(size_t n)
{
    std::string got;
    serial_test::wait_until([&] {
        read_line(0);
        if (pc::in8(base + 5) & 0x01) got.push_back(static_cast<char>(pc::in8(base)));
        return got.size() >= n;
    });
    return got;
}

TEST(PtyLine, NamesItselfAndHoldsBytesForTheOutsideProgram)
{
    std::unique_ptr<pc::SerialLine> line;
    const std::string said = stderr_of([&] { line = pc::open_serial_line(0, "pty", pc::GloveSim(pc::GloveSim::Kind::still), pc::Machine::get().clock()); });
    std::smatch m;
    ASSERT_TRUE(std::regex_match(said, m, std::regex("deskvr: COM1 is (/dev/pts/[0-9]+)\n"))) << said;
    const std::string name = m[1];
    pc::com_port(0).connect(std::move(line));
    program_line(384, 0x03);  // 300 bit/s: slow enough for the test to poll every byte

    // Sent before anyone opened the other side: the bytes wait there.
    send_bytes("hello");
    pc::delay_ms(20);
    const int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << name;
    const auto got = read_some(fd, 5);
    EXPECT_EQ(std::string(got.begin(), got.end()), "hello");

    // Raw, no echo: control bytes pass both ways untouched.
    const std::string back = "\x1b\n\r\x03\x7f";
    ASSERT_EQ(write(fd, back.data(), back.size()), static_cast<ssize_t>(back.size()));
    // With echo, "hello" would have come back first.
    EXPECT_EQ(poll_received(back.size()), back);
    pc::delay_ms(5);
    EXPECT_EQ(pc::in8(base + 5) & 0x01, 0);
    close(fd);
    pc::com_port(0).connect(nullptr);
}

// A pseudo-terminal standing for a serial device: the line opens `slave`,
// the test looks at its settings through `watch` and talks on `master`.
class TtyLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
        watch = open(slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(watch, 0);
    }
    void TearDown() override
    {
        pc::com_port(0).connect(nullptr);
        if (watch >= 0) close(watch);
        if (master >= 0) close(master);
    }
    int master = -1, watch = -1;
    std::string slave;
};

TEST_F(TtyLine, AppliesTheProgrammedLineAndRestoresTheDevice)
{
    struct termios before;
    ASSERT_EQ(tcgetattr(watch, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON) << "a fresh pseudo-terminal starts cooked";

    auto line = pc::open_serial_line(0, slave, pc::GloveSim(pc::GloveSim::Kind::still), pc::Machine::get().clock());
    ASSERT_TRUE(line);
    pc::com_port(0).connect(std::move(line));
    program_line(12, 0x03);  // 9600 8N1
    struct termios t;
    ASSERT_TRUE(serial_test::wait_until([&] {
        return tcgetattr(watch, &t) == 0 && cfgetospeed(&t) == B9600 && !(t.c_lflag & ICANON);
    }));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_lflag & ECHO);
    EXPECT_FALSE(t.c_oflag & OPOST);

    program_line(48, 0x1A);  // 2400 (a pseudo-terminal keeps 8 bits without parity)
    ASSERT_TRUE(serial_test::wait_until([&] { return tcgetattr(watch, &t) == 0 && cfgetospeed(&t) == B2400; }));

    program_line(384, 0x03);
    send_bytes("ok\n");
    const auto got = read_some(master, 3);
    EXPECT_EQ(std::string(got.begin(), got.end()), "ok\n") << "no output processing";
    ASSERT_EQ(write(master, "\x1b\n", 2), 2);
    EXPECT_EQ(poll_received(2), "\x1b\n");

    pc::com_port(0).connect(nullptr);
    ASSERT_EQ(tcgetattr(watch, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON) << "the device's settings are put back";
    EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));
}

// Ctrl+Z puts the device's own settings back before the program stops; when
// it is continued, the line gets the settings the program chose again.
TEST_F(TtyLine, StoppedAndContinuedTheLineGetsItsSettingsBack)
{
    auto line = pc::open_serial_line(0, slave, pc::GloveSim(pc::GloveSim::Kind::still), pc::Machine::get().clock());
    ASSERT_TRUE(line);
    pc::com_port(0).connect(std::move(line));
    program_line(12, 0x03);  // 9600 8N1
    struct termios t;
    const auto line_set = [&] {
        return tcgetattr(watch, &t) == 0 && cfgetospeed(&t) == B9600 && !(t.c_lflag & ICANON);
    };
    ASSERT_TRUE(serial_test::wait_until(line_set));

    pc::run_restorers();  // what a stop does first
    ASSERT_EQ(tcgetattr(watch, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON) << "the device's own settings while stopped";
    raise(SIGCONT);
    EXPECT_TRUE(line_set()) << "the line's settings after the program is continued";

    pc::com_port(0).connect(nullptr);
}

// A device that hangs up (here: its pseudo-terminal ends) is said to be gone;
// when its name leads to a device again, the line opens it with the settings
// the program chose, says so, and bytes flow again.
TEST_F(TtyLine, ADeviceThatGoesAwayIsOpenedAgainWhenItComesBack)
{
    const std::string link = "/tmp/serial_fd_test_device_" + std::to_string(getpid());
    unlink(link.c_str());
    ASSERT_EQ(symlink(slave.c_str(), link.c_str()), 0);
    auto opened = pc::open_serial_line(0, link, pc::GloveSim(pc::GloveSim::Kind::still), pc::Machine::get().clock());
    ASSERT_TRUE(opened);
    auto* line = dynamic_cast<pc::FdLine*>(opened.get());
    ASSERT_NE(line, nullptr);
    pc::com_port(0).connect(std::move(opened));
    program_line(12, 0x03);  // 9600 8N1
    EXPECT_EQ(line->retry_at(), ~0ull);

    close(watch);
    watch = -1;
    close(master);
    master = -1;
    const std::string gone = stderr_of([&] { serial_test::wait_until([&] {
        read_line(0);
        return line->retry_at() != ~0ull;
    }); });
    EXPECT_EQ(gone.rfind("deskvr: COM1: '" + link + "' went away (", 0), 0u) << gone;
    EXPECT_NE(gone.find("it is opened again when it comes back\n"), std::string::npos) << gone;
    EXPECT_FALSE(line->wants_input());

    // Not back yet: tries find nothing and stay quiet.
    unlink(link.c_str());
    EXPECT_EQ(stderr_of([&] { line->retry(line->retry_at()); }), "");

    SetUp();  // a new pseudo-terminal stands for the device come back
    ASSERT_EQ(symlink(slave.c_str(), link.c_str()), 0);
    const std::string back = stderr_of([&] { line->retry(line->retry_at()); });
    EXPECT_EQ(back, "deskvr: COM1: '" + link + "' is back, with the line's settings\n");
    EXPECT_EQ(line->retry_at(), ~0ull);
    struct termios t;
    ASSERT_EQ(tcgetattr(watch, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_FALSE(t.c_lflag & ICANON);

    program_line(384, 0x03);
    ASSERT_EQ(write(master, "ok", 2), 2);
    EXPECT_EQ(poll_received(2), "ok");
    send_bytes("hi");
    const auto got = read_some(master, 2);
    EXPECT_EQ(std::string(got.begin(), got.end()), "hi");
    unlink(link.c_str());
}

TEST_F(TtyLine, TermiosFollowsTheLineControlRegister)
{
    struct Case {
        uint16_t divisor;
        uint8_t lcr;
        speed_t speed;
        tcflag_t size;
        tcflag_t set, clear;
    };
    const Case cases[] = {
        {6, 0x03, B19200, CS8, 0, PARENB | CSTOPB},
        {12, 0x1A, B9600, CS7, PARENB, PARODD | CMSPAR | CSTOPB},  // even parity
        {48, 0x0A, B2400, CS7, PARENB | PARODD, CMSPAR},           // odd
        {1047, 0x07, B110, CS8, CSTOPB, PARENB},                   // 2 stop bits
        {3, 0x3B, B38400, CS8, PARENB | CMSPAR, PARODD},           // space
        {1, 0x2B, B115200, CS8, PARENB | CMSPAR | PARODD, 0},      // mark
        {1000, 0x00, B110, CS5, 0, PARENB},
        {7, 0x03, B19200, CS8, 0, 0},                              // 16457 bit/s: the nearest
    };
    for (const Case& c : cases) {
        struct termios t {};
        t.c_lflag = ICANON | ECHO;
        t.c_cflag = CRTSCTS;
        pc::LineSettings s;
        s.divisor = c.divisor;
        s.lcr = c.lcr;
        pc::line_termios(s, &t);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.divisor;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << int(c.lcr);
        EXPECT_EQ(t.c_cflag & c.set, c.set) << int(c.lcr);
        EXPECT_EQ(t.c_cflag & c.clear, 0u) << int(c.lcr);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CRTSCTS), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    }
}

TEST(OpenSerialLine, ADeviceThatWillNotOpenIsReportedInOneLine)
{
    std::unique_ptr<pc::SerialLine> line;
    std::string said = stderr_of([&] { line = pc::open_serial_line(0, "/nonexistent/ttyUSB9", pc::GloveSim(), pc::Machine::get().clock()); });
    EXPECT_FALSE(line);
    EXPECT_EQ(said, "deskvr: DESKVR_COM1='/nonexistent/ttyUSB9': cannot open: No such file or directory; "
                    "nothing attached\n");
    said = stderr_of([&] { line = pc::open_serial_line(1, "/dev/null", pc::GloveSim(), pc::Machine::get().clock()); });
    EXPECT_FALSE(line) << "not a serial device";
    EXPECT_EQ(said.rfind("deskvr: DESKVR_COM2='/dev/null': cannot open: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    said = stderr_of([&] { line = pc::open_serial_line(1, "none", pc::GloveSim(), pc::Machine::get().clock()); });
    EXPECT_FALSE(line);
    EXPECT_EQ(said, "");
}

}  // namespace
