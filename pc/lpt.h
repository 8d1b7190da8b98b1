// The first parallel printer port, LPT1: data (0x378), status (0x379, with
// the busy bit inverted as on the real card) and control (0x37A). What hangs
// on the cable is a backend.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/io_device.h"

namespace pc {

// The lines of the cable, as the device at the other end sees them.
class LptBackend {
public:
    virtual ~LptBackend() = default;
    virtual void data(uint8_t value) = 0;     // the eight data lines
    virtual void control(uint8_t value) { (void)value; }
    // The status lines as the port register reads them (bits 3-7).
    virtual uint8_t status() = 0;
};

// Nothing on the cable: status lines pulled to idle, data line 0x10 low.
class NoLptDevice : public LptBackend {
public:
    void data(uint8_t) override {}
    uint8_t status() override { return 0xC8 | 0x07; }
};

class ParallelPort : public IoDevice {
public:
    ParallelPort();
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    void attach(std::unique_ptr<LptBackend> backend);

private:
    std::unique_ptr<LptBackend> backend_;
    uint8_t data_ = 0;
    uint8_t control_ = 0x0C;
};

}  // namespace pc
