// Interrupt-driven driver for one 8250 UART (COM1 or COM2): programs the
// line, collects every received byte in a 10,000-byte ring from the receive
// interrupt, and moves single bytes in and out with a time-out of about a
// second. It knows nothing about what the bytes mean.
#pragma once

#include <cstdint>

// Opens port `aux` (1 or 2) at `baud` bits per second, 8N1, and starts
// reception; `res` is reserved. 1 on success, 0 on failure.
int16_t AuxInit(int16_t aux, int32_t baud, int16_t res);
// Stops reception and puts the previous interrupt vector back.
void AuxExit();
// One received byte into *in within about a second: 1; else 0, *in untouched.
int16_t AuxIn(char* in);
// Sends `out` once the transmitter is ready within about a second: 1; else 0.
int16_t AuxOut(char out);
// Discards every byte waiting; always 1.
int16_t AuxFree();
// 1 when a received byte is waiting, else 0; does not wait.
int16_t AuxIs();
