/*
 * Keeps a ring buffer of key codes with the shift flags that came with them, and turns characters
 * and key names into 16-bit codes, scan code high and character low. The lookup functions share no
 * state with the buffer; their results have the form that push takes. Keys leave in the order they
 * came, and a full buffer refuses new ones instead of overwriting old ones.
 */
#include "pc/keyboard.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace pc {

bool Keyboard::push(uint16_t code, uint8_t flags)
{
    ++pushes_;
    if (count_ == capacity) return false;
    // With head_ at 13 and four keys waiting, the next slot is 17 % 15 = 2.
    const int tail = (head_ + count_) % capacity;
    codes_[tail] = code;
    flags_[tail] = flags;
    ++count_;
    return true;
}

bool Keyboard::peek(uint16_t* code) const
{
    // On an empty buffer *code is left as it was.
    if (!count_) return false;
    *code = codes_[head_];
    return true;
}

bool Keyboard::pop(uint16_t* code)
{
    if (!count_) return false;
    *code = codes_[head_];
    head_ = (head_ + 1) % capacity;
    --count_;
    return true;
}

bool Keyboard::empty() const
{
    return count_ == 0;
}

int Keyboard::count() const
{
    return count_;
}

void Keyboard::clear()
{
    // Only the queue is emptied: held_ and pushes_ keep their values.
    head_ = count_ = 0;
}

uint8_t Keyboard::shift_flags() const
{
    // Popping moves head_ on, so the flags that came with a key must be read before it is taken.
    return static_cast<uint8_t>(held_ | (count_ ? flags_[head_] : 0));
}

void Keyboard::set_held(uint8_t flags)
{
    held_ = flags;
}

namespace {

// US layout: scan codes of the character keys, unshifted and shifted.
constexpr const char* rows_plain[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
constexpr const char* rows_shift[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
// Scan code of each row's first character; the others follow by position, so 'e', third in its
// row, gives 0x10 + 2 = 0x12. The plain and shifted rows must therefore keep the same order.
constexpr uint8_t row_start[] = {0x02, 0x10, 0x1E, 0x2B};

}  // namespace

uint8_t scan_code_for_char(char c)
{
    switch (c) {
    case ' ': return scan::space;
    case '\r': return scan::enter;
    case '\t': return scan::tab;
    case 8: return scan::backspace;
    case 27: return scan::esc;
    default: break;
    }
    for (int r = 0; r < 4; ++r) {
        const char* p = std::strchr(rows_plain[r], c);
        const char* q = std::strchr(rows_shift[r], c);
        // strchr also finds the closing zero, so without the test on c a zero character would get
        // a scan code.
        if (c && p) return static_cast<uint8_t>(row_start[r] + (p - rows_plain[r]));
        if (c && q) return static_cast<uint8_t>(row_start[r] + (q - rows_shift[r]));
    }
    return 0;
}

uint16_t char_key_code(char c, uint8_t modifiers)
{
    uint8_t sc = scan_code_for_char(c);
    // Alt wins over Ctrl and leaves the character byte zero.
    if (modifiers & shift_alt) return static_cast<uint16_t>(sc << 8);
    // Ctrl changes letters only; Ctrl with a digit gives the same code as the digit alone.
    if ((modifiers & shift_ctrl) && std::isalpha(static_cast<unsigned char>(c)))
        return static_cast<uint16_t>((sc << 8) | (std::toupper(static_cast<unsigned char>(c)) & 0x1F));
    return static_cast<uint16_t>((sc << 8) | static_cast<uint8_t>(c));
}

namespace {

// Key names compare without regard to case ("esc", "ESC", "Esc").
bool same_name(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // Equal only when both names end together, so "Es" does not match "Esc".
    return *a == *b;
}

}  // namespace

uint16_t named_key_code(const char* name, uint8_t modifiers)
{
    const bool ctrl = modifiers & shift_ctrl, alt = modifiers & shift_alt,
               shift = modifiers & (shift_left | shift_right);
    struct Named { const char* name; uint8_t scan, ch, ctrl_scan; };
    static constexpr Named named[] = {
        {"Esc", scan::esc, 27, scan::esc},         {"Enter", scan::enter, 13, scan::enter},
        {"Backspace", scan::backspace, 8, scan::backspace},
        {"Tab", scan::tab, 9, 0x94},               {"Space", scan::space, ' ', scan::space},
        {"Left", scan::left, 0, scan::ctrl_left},  {"Right", scan::right, 0, scan::ctrl_right},
        {"Up", scan::up, 0, 0x8D},                 {"Down", scan::down, 0, 0x91},
        {"PgUp", scan::pgup, 0, scan::ctrl_pgup},  {"PgDn", scan::pgdn, 0, scan::ctrl_pgdn},
        {"Home", scan::home, 0, scan::ctrl_home},  {"End", scan::end, 0, scan::ctrl_end},
        {"Ins", scan::ins, 0, 0x92},               {"Del", scan::del, 0, 0x93},
    };
    for (const Named& n : named) {
        if (!same_name(n.name, name)) continue;
        // Ctrl is tested before Alt here, while the function keys below test Alt first. Ctrl+Enter
        // gives 0x1C0A.
        if (ctrl) {
            if (n.ch == 13) return static_cast<uint16_t>((n.scan << 8) | 10);
            if (n.ch == 8) return static_cast<uint16_t>((n.scan << 8) | 0x7F);
            if (n.ch == ' ') return static_cast<uint16_t>((n.scan << 8) | ' ');
            return static_cast<uint16_t>(n.ctrl_scan << 8);
        }
        if (alt) return static_cast<uint16_t>(n.scan << 8);
        if (shift && n.ch == 9) return static_cast<uint16_t>(n.scan << 8);  // Shift+Tab
        return static_cast<uint16_t>((n.scan << 8) | n.ch);
    }
    if ((name[0] == 'F' || name[0] == 'f') && std::isdigit(static_cast<unsigned char>(name[1]))) {
        char* end = nullptr;
        long k = std::strtol(name + 1, &end, 10);
        // A name with anything after the number, such as "F1x", is no key.
        if (*end || k < 1 || k > 12) return 0;
        if (k <= 10) {
            uint8_t base = scan::f1;
            if (alt) base = 0x68;
            else if (ctrl) base = 0x5E;
            else if (shift) base = 0x54;
            // Shift+F3 gives 0x54 + 2 = 0x56, returned as 0x5600.
            return static_cast<uint16_t>((base + (k - 1)) << 8);
        }
        // The codes of F11 and F12 do not follow on from F10, so they need bases of their own:
        // Alt+F12 gives 0x8C00.
        uint8_t base = scan::f11;
        if (alt) base = 0x8B;
        else if (ctrl) base = 0x89;
        else if (shift) base = 0x87;
        return static_cast<uint16_t>((base + (k - 11)) << 8);
    }
    return 0;
}

}  // namespace pc
