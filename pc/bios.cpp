/*
 * Answers BIOS interrupt calls for video, keyboard, tick count and mouse out of the emulated
 * machine's own devices. Bios::int86 picks a service by interrupt number, and that service reads
 * its arguments from the Regs record and writes its results back into it. The free functions at
 * the end are the programs' way in: the mode and palette ones pack registers and go through int86,
 * while bioskey and bios_ticks call the Bios object directly. The tick count, current mode and
 * mouse hide count live in that object between calls.
 */
#include "pc/bios.h"

#include <algorithm>

#include "pc/font8x8.h"
#include "pc/machine.h"

namespace pc {

void Bios::timer_handler()
{
    Machine& m = Machine::get();
    ++m.bios().ticks_;
    // End-of-interrupt command to the interrupt controller; without it, further timer interrupts
    // would stay blocked.
    m.out8(0x20, 0x20);
}

void Bios::reset()
{
    ticks_ = 0;
    video_mode_ = 3;
    mouse_cursor_hidden_ = 1;
}

void Bios::int86(int n, Regs& regs)
{
    m_.service();
    switch (n) {
    case 0x10: video_service(regs); break;
    case 0x16: keyboard_service(regs); break;
    case 0x33: mouse_service(regs); break;
    case 0x1A:
        if (regs.ah() == 0) {
            // The 32-bit count is split over CX:DX, so 0x00012345 gives CX 1 and DX 0x2345. AL 0
            // reports that no midnight has passed.
            regs.cx = static_cast<uint16_t>(ticks_ >> 16);
            regs.dx = static_cast<uint16_t>(ticks_);
            regs.ax = 0;
        }
        break;
    default: break;
    }
}

// Bit 7 of the mode asks to keep the picture memory: 0x8D means mode 0x0D with keep set. A
// graphics mode that is refused returns early, so video_mode_ still names the previous mode. Modes
// 2 and 7 are set up as mode 3 but are reported under their own number.
void Bios::set_video_mode(int mode)
{
    const int number = mode & 0x7F;
    const bool keep = (mode & 0x80) != 0;
    const bool graphics = number != 0x03 && number != 0x02 && number != 0x07;
    Platform& platform = m_.platform();
    if (graphics) {
        if (!platform.video_mode(true)) return;  // nothing can show it: the mode set fails
        if (!m_.vga().set_mode(number, keep)) return;
    } else {
        m_.vga().set_mode(0x03, keep);
        platform.video_mode(false);
    }
    video_mode_ = number;
    m_.start_retraces();
}

void Bios::video_service(Regs& regs)
{
    Vga& vga = m_.vga();
    switch (regs.ah()) {
    case 0x00: set_video_mode(regs.al()); break;
    // AH holds the column count and AL the mode, so mode 3 returns 0x5003. The mask clears BH, the
    // active page, and leaves BL alone.
    case 0x0F: regs.ax = static_cast<uint16_t>((80 << 8) | video_mode_); regs.bx &= 0x00FF; break;
    case 0x10:
        if (regs.al() == 0x10) {
            vga.set_dac(regs.bx & 0xFF, static_cast<uint8_t>(regs.dx >> 8), static_cast<uint8_t>(regs.cx >> 8),
                        static_cast<uint8_t>(regs.cx));
        } else if (regs.al() == 0x15) {
            uint8_t r, g, b;
            vga.get_dac(regs.bx & 0xFF, &r, &g, &b);
            regs.dx = static_cast<uint16_t>((regs.dx & 0x00FF) | (r << 8));
            regs.cx = static_cast<uint16_t>((g << 8) | b);
        }
        break;
    default: break;
    }
}

bool Bios::key_waiting(uint16_t* code)
{
    m_.service();
    m_.platform().poll();
    m_.host_key_query();
    if (m_.keyboard().peek(code)) return true;
    m_.poll_idle();
    // Looks again because a key may have arrived during the idle step. Peeking leaves the key
    // queued for a later bioskey(0).
    return m_.keyboard().peek(code);
}

int Bios::bioskey(int cmd)
{
    m_.service();
    uint16_t code = 0;
    switch (cmd) {
    case 0:
    case 0x10:
        for (;;) {
            m_.service();
            m_.platform().poll();
            m_.host_key_query(true);
            if (m_.keyboard().pop(&code)) {
                m_.platform().key_taken();
                return code;
            }
            // With no deadline the wait ends only on an event, which need not be a key, hence the
            // loop.
            m_.idle_until(Timeline::never);
        }
    case 1:
    case 0x11: return key_waiting(&code) ? code : 0;
    case 2:
    case 0x12: return m_.keyboard().shift_flags();
    default: return 0;
    }
}

void Bios::keyboard_service(Regs& regs)
{
    switch (regs.ah()) {
    case 0x00:
    case 0x10: regs.ax = static_cast<uint16_t>(bioskey(0)); break;
    case 0x01:
    case 0x11: {
        uint16_t code = 0;
        // The zero flag set means no key is waiting, and AX then keeps its old value.
        regs.zf = !key_waiting(&code);
        if (!regs.zf) regs.ax = code;
        break;
    }
    case 0x02:
    case 0x12: regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | m_.keyboard().shift_flags()); break;
    default: break;
    }
}

void Bios::mouse_service(Regs& regs)
{
    Mouse& mouse = m_.mouse();
    // Driver coordinates: x 0..639 in the 320- and 640-pixel modes, y in
    // picture rows.
    const int width = video_mode_ == 0x13 ? 320 : 640;
    const int rows = video_mode_ == 0x10 ? 350 : 200;
    switch (regs.ax) {
    case 0x00:
        if (mouse.present()) {
            // As a mouse driver's reset does, the pointer starts at the
            // screen's centre (until the host's pointer says where it is).
            mouse.reset(width / 2, rows / 2);
            mouse_cursor_hidden_ = 1;
            regs.ax = 0xFFFF;
            regs.bx = 2;
        } else {
            regs.ax = 0;
        }
        break;
    // The hide count stops at 0, so surplus show calls are not saved up, while two hides need two
    // shows.
    case 0x01: if (mouse_cursor_hidden_ > 0) --mouse_cursor_hidden_; break;
    case 0x02: ++mouse_cursor_hidden_; break;
    case 0x03: {
        int x, y, b;
        m_.platform().poll();
        mouse.read(&x, &y, &b);
        // The pointer never leaves the driver's range, wherever it was put.
        regs.bx = static_cast<uint16_t>(b);
        // Mode 0x13 has 320 pixels across, so x is doubled: pixel 160 reads as 320. The 64-bit
        // product cannot overflow before the clamp.
        regs.cx = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{x} * 640 / width, 0, 639));
        regs.dx = static_cast<uint16_t>(std::clamp(y, 0, rows - 1));
        m_.platform().mouse_read();
        m_.poll_idle();
        break;
    }
    case 0x0B: {
        int dx, dy;
        mouse.take_motion(&dx, &dy);
        regs.cx = static_cast<uint16_t>(static_cast<int16_t>(dx));
        regs.dx = static_cast<uint16_t>(static_cast<int16_t>(dy));
        break;
    }
    default: break;
    }
}

// ---- the programs' BIOS entry points ------------------------------------------

void int86(int n, Regs& regs) { Machine::get().bios().int86(n, regs); }
int bioskey(int cmd) { return Machine::get().bios().bioskey(cmd); }

void bios_set_mode(int mode)
{
    Regs r;
    r.ax = static_cast<uint16_t>(mode & 0xFF);
    int86(0x10, r);
}

void bios_set_dac(int index, int r, int g, int b)
{
    Regs regs;
    regs.ax = 0x1010;
    regs.bx = static_cast<uint16_t>(index & 0xFF);
    // Colour parts are six bits wide, so 63 is the brightest and 64 wraps to 0.
    regs.dx = static_cast<uint16_t>((r & 0x3F) << 8);
    regs.cx = static_cast<uint16_t>(((g & 0x3F) << 8) | (b & 0x3F));
    int86(0x10, regs);
}

void bios_get_dac(int index, int* r, int* g, int* b)
{
    Regs regs;
    regs.ax = 0x1015;
    regs.bx = static_cast<uint16_t>(index & 0xFF);
    int86(0x10, regs);
    *r = regs.dx >> 8;
    *g = regs.cx >> 8;
    *b = regs.cx & 0xFF;
}

// Each glyph takes eight bytes, so character 65 starts at offset 520. The result points into the
// shared table, not to a copy.
const uint8_t* bios_font8x8(uint8_t ch) { return &font8x8[static_cast<size_t>(ch) * 8]; }

uint32_t bios_ticks()
{
    Machine& m = Machine::get();
    // A program that waits for the tick to change polls it.
    m.service();
    m.poll_idle();
    return m.bios().ticks();
}

}  // namespace pc
