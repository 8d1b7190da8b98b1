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

    // A status register, which programs poll for a change, says when it
    // may next change by itself (`changes_by_events`: only when an event
    // on the timeline or the program changes it). Any other port is
    // `not_a_status`. A status read that finds what the last one found is
    // a polling loop, which the machine lets wait.
    static constexpr uint64_t not_a_status = 0;
    static constexpr uint64_t changes_by_events = ~0ull;
    virtual uint64_t status_changes_at(uint16_t port, uint64_t now) const
    {
        (void)port;
        (void)now;
        return not_a_status;
    }
};

}  // namespace pc
