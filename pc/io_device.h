// A device on the I/O bus: the machine hands it the reads and writes of the
// ports it was registered for.
#pragma once

#include <cstdint>

namespace pc {

class IoDevice {
public:
    virtual ~IoDevice() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
};

}  // namespace pc
