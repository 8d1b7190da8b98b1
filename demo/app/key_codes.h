// The key codes getkey gives: a character key its character, any other key
// its scan code x 256, plus 1 with Shift held.
#pragma once

namespace viewer {

constexpr int key_backspace = 8, key_enter = 13, key_esc = 27;
constexpr int key_left = 0x4B00, key_right = 0x4D00, key_up = 0x4800, key_down = 0x5000;
constexpr int key_ctrl_left = 0x7300, key_ctrl_right = 0x7400;
constexpr int key_pgup = 0x4900, key_pgdn = 0x5100;
constexpr int key_shift_pgup = 0x4901, key_shift_pgdn = 0x5101;
constexpr int key_shift_left = 0x4B01, key_shift_right = 0x4D01;
constexpr int key_shift_up = 0x4801, key_shift_down = 0x5001;
constexpr int key_ctrl_pgup = 0x8400, key_ctrl_pgdn = 0x7600;

}  // namespace viewer
