/*
 * Drives a real parallel port by ioctl calls on a ppdev descriptor. open_ppdev opens the device
 * and claims it; a claimed descriptor then belongs to PpdevPort, whose destructor gives it up.
 * open_outside_lpt takes its setting as the device path.
 */
#include "pc/linux/lpt_ppdev.h"
#include "pc/host/lpt_open.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

namespace {

class PpdevPort : public LptBackend {
public:
    explicit PpdevPort(int fd) : fd_(fd) {}
    ~PpdevPort() override
    {
        // The release needs the descriptor, so it comes before the close.
        ioctl(fd_, PPRELEASE);
        close(fd_);
    }
    void data(uint8_t value) override
    {
        unsigned char v = value;
        ioctl(fd_, PPWDATA, &v);
    }
    void control(uint8_t value) override
    {
        // The card's register inverts some lines; ppdev takes the register value.
        unsigned char v = value;
        ioctl(fd_, PPWCONTROL, &v);
    }
    uint8_t status() override
    {
        unsigned char v = 0;
        // A failed read answers 0xFF, all lines high, instead of the 0 that v starts with.
        if (ioctl(fd_, PPRSTATUS, &v) != 0) return 0xFF;
        return v;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<LptBackend> open_ppdev(const std::string& path, std::string* error)
{
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    if (ioctl(fd, PPCLAIM) != 0) {
        *error = std::string("cannot claim the port: ") + std::strerror(errno);
        // The message is built first, since close may overwrite errno.
        close(fd);
        return nullptr;
    }
    return std::make_unique<PpdevPort>(fd);
}

}  // namespace pc

namespace pc {

std::unique_ptr<LptBackend> open_outside_lpt(const std::string& setting, std::string* error)
{
    return open_ppdev(setting, error);
}

}  // namespace pc
