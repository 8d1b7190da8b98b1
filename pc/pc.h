// The emulated PC as the programs see it: port I/O, video memory, the
// interrupt flag and vectors, BIOS services and a few run-time helpers.
// Programs include this header and nothing of the host.
#pragma once

#include <cstdint>

#include "pc/latch_rows.h"

namespace pc {

// ---- Port I/O ---------------------------------------------------------
// Ports without a device read 0xFF and ignore writes.
uint8_t in8(uint16_t port);
inline void out8(uint16_t port, uint8_t value);
// Low byte to port, high byte to port + 1 (the usual index/data pair write).
inline void out16(uint16_t port, uint16_t value);

// ---- Video memory: the 64 KB window at segment A000h --------------------
// Reads load the VGA latches; writes go through the map mask, write mode
// and bit mask, as on the real adapter.
inline uint8_t vram_read(uint16_t offset);
inline void vram_write(uint16_t offset, uint8_t value);
// A string store (rep stosb): count writes of value from offset upwards,
// wrapping inside the 64 KB window.
inline void vram_fill(uint16_t offset, uint8_t value, uint32_t count);
// rows string stores of count bytes, each starting stride bytes after the one
// before (the loop of rep stosb that fills a rectangle): the same as calling
// vram_fill at offset, offset + stride, ..., wrapping inside the window.
inline void vram_fill_rows(uint16_t offset, uint8_t value, uint32_t count, uint32_t rows, uint16_t stride);
// A string move (rep movsb): count bytes from src upwards to dst upwards,
// each read (loading the latches) and then written, wrapping inside the
// window. In write mode 1 that copies all four planes at once.
inline void vram_copy(uint16_t dst, uint16_t src, uint32_t count);

// A polygon's rows in one pass: when the VGA stores from its latches through
// nothing but the map mask, the Sequencer's index is the map mask and
// `mask_writes` writes of its data port would run nothing on the way (no
// event falls due, no interrupt waits), true with *rows ready: the filler
// stores its rows through it, then says with vram_latch_rows_done which map
// masks it would have written. Else false, and the filler stores as usual.
inline bool vram_latch_rows(LatchRows* rows, uint32_t mask_writes);
// After vram_latch_rows: `writes` (at most the number asked for) writes of
// the map mask, the last of them `last`, as out8 makes them, and whether
// any row was stored.
inline void vram_latch_rows_done(uint32_t writes, uint8_t last, bool stored);

// ---- Interrupts ----------------------------------------------------------
// Clearing the flag keeps every interrupt handler out until sti(); a second
// cli() is a no-op. Inside a handler both are no-ops (handlers run with the
// flag clear).
void cli();
void sti();
bool interrupts_enabled();

using Handler = void (*)();
Handler get_vector(int n);
void set_vector(int n, Handler handler);
// A software interrupt: calls whatever handler is installed at vector n.
void call_vector(int n);

// ---- BIOS and driver services through registers ----------------------------
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    bool zf = false;  // zero flag after the call (int 16h, AH=1)
    bool cf = false;  // carry flag after the call
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(ax); }
};
// int 10h (video), int 16h (keyboard), int 33h (mouse driver, when present),
// int 1Ah (tick count).
void int86(int n, Regs& regs);

// ---- BIOS keyboard, as the run-time's bioskey() ------------------------------
// cmd 0: waits for a key and returns it (scan code high byte, character low
//        byte); cmd 1: the waiting key without taking it, 0 when none;
// cmd 2: the shift flags (bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt).
int bioskey(int cmd);

// ---- BIOS video helpers ----------------------------------------------------
void bios_set_mode(int mode);                 // int 10h AH=00h
void bios_set_dac(int index, int r, int g, int b);   // AX=1010h, 6-bit values
void bios_get_dac(int index, int* r, int* g, int* b);// AX=1015h
// The video BIOS's 8x8 character font: 8 bytes per character, top row
// first, bit 7 the leftmost pixel.
const uint8_t* bios_font8x8(uint8_t ch);

// ---- Time ----------------------------------------------------------------
// BIOS tick count (0040:006C), advanced by the standard timer handler.
uint32_t bios_ticks();
void delay_ms(unsigned ms);

}  // namespace pc

// The drawing entry points above are inline, defined with the bus they
// reach, so that a store or a port write costs no call.
#include "pc/bus.h"
