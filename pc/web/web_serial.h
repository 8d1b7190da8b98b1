// A real glove box on a serial port through the browser's Web Serial: the
// page opens the port (behind a button, as the browser asks) at the line
// settings the program programs; bytes go both ways through the page.
#pragma once

#include <memory>

#include "pc/serial_line.h"

namespace pc {

// The line of COM`index + 1` for DESKVR_COM<n>=webserial.
std::unique_ptr<SerialLine> open_web_serial(int index);
// Takes the bytes the page has received on the lines (from the host's
// input place).
void web_serial_take();

}  // namespace pc
