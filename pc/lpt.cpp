/*
 * Keeps the last data and control bytes for reading back and forwards each write to the backend,
 * which supplies the status.
 */
#include "pc/lpt.h"

namespace pc {

ParallelPort::ParallelPort() : backend_(std::make_unique<NoLptDevice>()) {}

void ParallelPort::attach(std::unique_ptr<LptBackend> backend)
{
    // Null puts the empty cable back, so backend_ always points to a device.
    backend_ = backend ? std::move(backend) : std::make_unique<NoLptDevice>();
}

uint8_t ParallelPort::in(uint16_t port)
{
    switch (port & 3) {
    case 0: return data_;
    case 1: return backend_->status();
    // The upper three bits read as ones: 0x0C gives 0xEC.
    case 2: return static_cast<uint8_t>(control_ | 0xE0);
    default: return 0xFF;
    }
}

void ParallelPort::out(uint16_t port, uint8_t value)
{
    switch (port & 3) {
    case 0:
        data_ = value;
        backend_->data(value);
        break;
    case 2:
        control_ = value & 0x1F;
        backend_->control(control_);
        break;
    default: break;
    }
}

}  // namespace pc
