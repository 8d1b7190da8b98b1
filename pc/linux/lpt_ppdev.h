// A real parallel port through Linux's ppdev driver (/dev/parport0).
#pragma once

#include <memory>
#include <string>

#include "pc/lpt.h"

namespace pc {

// nullptr with `error` set when the device cannot be opened and claimed.
std::unique_ptr<LptBackend> open_ppdev(const std::string& path, std::string* error);

}  // namespace pc
