// The BIOS keyboard: the 15-key type-ahead buffer and the shift flags.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Shift-flag bits as the BIOS keeps them at 0040:0017.
enum ShiftFlag : uint8_t {
    shift_right = 0x01,
    shift_left = 0x02,
    shift_ctrl = 0x04,
    shift_alt = 0x08,
};

class Keyboard {
public:
    static constexpr int capacity = 15;

    // Puts a key (scan code << 8 | character) into the buffer; `flags` are the
    // shift flags that were down with it. False (the key is lost) when full.
    bool push(uint16_t code, uint8_t flags = 0);
    // The key at the head of the buffer, without taking it.
    bool peek(uint16_t* code) const;
    bool pop(uint16_t* code);
    bool empty() const;
    int count() const;
    void clear();
    // Keys ever put into the buffer (whether or not there was room).
    uint64_t pushes() const { return pushes_; }

    // Shift flags: the keys held on the host, or the flags that came with the
    // key at the head of the buffer (a typed or scripted Shift+key).
    uint8_t shift_flags() const;
    void set_held(uint8_t flags);

private:
    std::array<uint16_t, capacity> codes_{};
    std::array<uint8_t, capacity> flags_{};
    int head_ = 0, count_ = 0;
    uint8_t held_ = 0;
    uint64_t pushes_ = 0;
};

// BIOS scan codes of the keys that give no character.
namespace scan {
constexpr uint8_t esc = 0x01, backspace = 0x0E, tab = 0x0F, enter = 0x1C, space = 0x39;
constexpr uint8_t f1 = 0x3B, f10 = 0x44, f11 = 0x85, f12 = 0x86;
constexpr uint8_t home = 0x47, up = 0x48, pgup = 0x49, left = 0x4B, right = 0x4D, end = 0x4F,
                  down = 0x50, pgdn = 0x51, ins = 0x52, del = 0x53;
constexpr uint8_t ctrl_left = 0x73, ctrl_right = 0x74, ctrl_end = 0x75, ctrl_pgdn = 0x76,
                  ctrl_home = 0x77, ctrl_pgup = 0x84;
}  // namespace scan

// The scan code that a US keyboard gives with the character (0 if none).
uint8_t scan_code_for_char(char c);

// The BIOS code of a named non-character key with modifiers (Ctrl, Alt,
// Shift bits as in ShiftFlag), or 0 when the name is not a key. Names are
// those of input scripts: Esc Enter Backspace Tab Space Left Right Up Down
// PgUp PgDn Home End Ins Del F1..F12.
uint16_t named_key_code(const char* name, uint8_t modifiers);

// The BIOS code of a character typed with modifiers (Ctrl+A gives 0x1E01).
uint16_t char_key_code(char c, uint8_t modifiers);

}  // namespace pc
