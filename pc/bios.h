// The BIOS and the mouse driver: video (int 10h), keyboard (int 16h), the
// tick count (int 1Ah) and the mouse (int 33h), on the machine's devices.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc {

class Machine;

class Bios {
public:
    explicit Bios(Machine& machine) : m_(machine) {}

    void int86(int n, Regs& regs);
    // As the run-time's bioskey (pc.h).
    int bioskey(int cmd);
    // The tick count at 0040:006C.
    uint32_t ticks() const { return ticks_; }
    // The mode number last set (int 10h AH=0Fh).
    int video_mode() const { return video_mode_; }
    // The standard handler at vector 8: counts a tick, acknowledges the PIC.
    static void timer_handler();
    // As after the machine was switched on: ticks, mode number, cursor.
    void reset();

private:
    void video_service(Regs& regs);
    void keyboard_service(Regs& regs);
    // The BIOS's "is a key waiting": lets the host and script run first.
    bool key_waiting(uint16_t* code);
    void mouse_service(Regs& regs);
    void set_video_mode(int mode);

    Machine& m_;
    uint32_t ticks_ = 0;
    int video_mode_ = 3;
    int mouse_cursor_hidden_ = 1;
};

}  // namespace pc
