// The mouse as the driver sees it: pointer position in screen pixels of the
// current mode, buttons, and motion counters.
#pragma once

#include <cstdint>

namespace pc {

class Mouse {
public:
    void set_present(bool present);
    bool present() const;
    // A move to (x, y) in picture pixels with the buttons, counted as motion.
    void set_state(int x, int y, int buttons);
    // Position alone (the host counts motion itself), and buttons alone.
    void set_position(int x, int y);
    void set_buttons(int buttons);
    // Relative motion in mickeys, added to the motion counters.
    void add_motion(int dx, int dy);
    void get_state(int* x, int* y, int* buttons) const;
    // The driver's read of position and buttons: a button pressed since the
    // last read shows as pressed once even if it was already let go, so that
    // no click is lost however short; its release shows at the next read.
    void read(int* x, int* y, int* buttons);
    // Motion counters since the last call, then cleared.
    void take_motion(int* dx, int* dy);
    // The driver's reset (function 0): counters and buttons cleared, and the
    // pointer at (centre_x, centre_y), the screen's centre, until the host
    // has put it where its own pointer is.
    void reset(int centre_x = 0, int centre_y = 0);
    // Power on: nothing pressed, the pointer nowhere put yet.
    void power_on();
    // Whether the program has reset the driver, that is, uses the mouse.
    bool driver_reset() const;

private:
    bool present_ = false;
    void press(int buttons);

    int x_ = 0, y_ = 0, buttons_ = 0;
    bool placed_ = false;  // the host or a script has put the pointer somewhere
    int pressed_ = 0;  // buttons pressed since the last read
    int motion_x_ = 0, motion_y_ = 0;
    bool reset_ = false;
};

}  // namespace pc
