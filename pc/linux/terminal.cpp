#include "pc/linux/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "pc/linux/signals.h"
#include "pc/linux/wait_set.h"
#include "pc/keyboard.h"

namespace pc {

namespace {

struct termios saved_termios;
volatile sig_atomic_t termios_saved = 0;
volatile sig_atomic_t raw_active = 0;

// Raw keys: no echo, no line editing, no flow control; Ctrl+C still
// interrupts.
void make_raw(struct termios* t)
{
    t->c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    t->c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
}

// Puts the modes back for a stop or an end by signal; a continued program
// sets raw mode up again.
void restore_modes()
{
    // In the background (after Ctrl+Z and bg) the modes were put back at the
    // stop, and a change now would stop the program with SIGTTOU.
    if (!termios_saved || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

// Continued after a stop: the shell may have changed the terminal
// meanwhile, so its modes now are what an ending program puts back.
void resume_raw()
{
    if (!raw_active || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    saved_termios = t;
    make_raw(&t);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

int key_modifiers(int param)
{
    // xterm modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
    int m = param > 1 ? param - 1 : 0;
    int flags = 0;
    if (m & 1) flags |= shift_left;
    if (m & 2) flags |= shift_alt;
    if (m & 4) flags |= shift_ctrl;
    return flags;
}

// Characters of code page 437 that a terminal sends as UTF-8.
struct Cp437 { uint32_t cp; uint8_t ch; };
constexpr Cp437 cp437[] = {
    {0xC7, 0x80}, {0xFC, 0x81}, {0xE9, 0x82}, {0xE2, 0x83}, {0xE4, 0x84}, {0xE0, 0x85},
    {0xE5, 0x86}, {0xE7, 0x87}, {0xEA, 0x88}, {0xEB, 0x89}, {0xE8, 0x8A}, {0xEF, 0x8B},
    {0xEE, 0x8C}, {0xEC, 0x8D}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC9, 0x90}, {0xE6, 0x91},
    {0xC6, 0x92}, {0xF4, 0x93}, {0xF6, 0x94}, {0xF2, 0x95}, {0xFB, 0x96}, {0xF9, 0x97},
    {0xFF, 0x98}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xA3, 0x9C}, {0xE1, 0xA0}, {0xED, 0xA1},
    {0xF3, 0xA2}, {0xFA, 0xA3}, {0xF1, 0xA4}, {0xD1, 0xA5}, {0xBF, 0xA8}, {0xA1, 0xAD},
    {0xDF, 0xE1}, {0xB0, 0xF8}, {0xA7, 0x15},
};

}  // namespace

size_t TerminalDecoder::decode_one(bool timed_out, Key* key, bool* skip)
{
    const std::string& p = pending_;
    const unsigned char c = static_cast<unsigned char>(p[0]);
    if (c == 0x1B) {
        if (p.size() == 1) {
            if (!timed_out) return 0;
            key->code = named_key_code("Esc", 0);
            return 1;
        }
        const char intro = p[1];
        if (intro == '[' || intro == 'O') {
            // CSI or SS3: parameters, then a final byte 0x40..0x7E.
            size_t i = 2;
            while (i < p.size() && (static_cast<unsigned char>(p[i]) < 0x40 || static_cast<unsigned char>(p[i]) > 0x7E)) ++i;
            if (i >= p.size()) {
                if (!timed_out) return 0;
                *skip = true;  // a broken sequence: drop it
                return p.size();
            }
            int params[4] = {0, 0, 0, 0};
            int np = 0;
            for (size_t j = 2; j < i; ++j) {
                if (p[j] >= '0' && p[j] <= '9') params[np] = params[np] * 10 + (p[j] - '0');
                else if (p[j] == ';' && np < 3) ++np;
            }
            const char final = p[i];
            const int mods = key_modifiers(final == '~' ? params[1] : (np ? params[np] : 0));
            const char* name = nullptr;
            switch (final) {
            case 'A': name = "Up"; break;
            case 'B': name = "Down"; break;
            case 'C': name = "Right"; break;
            case 'D': name = "Left"; break;
            case 'H': name = "Home"; break;
            case 'F': name = "End"; break;
            case 'P': name = "F1"; break;
            case 'Q': name = "F2"; break;
            case 'R': name = "F3"; break;
            case 'S': name = "F4"; break;
            case 'Z': key->code = 0x0F00; key->flags = shift_left; return i + 1;  // Shift+Tab
            case '~':
                switch (params[0]) {
                case 1: case 7: name = "Home"; break;
                case 2: name = "Ins"; break;
                case 3: name = "Del"; break;
                case 4: case 8: name = "End"; break;
                case 5: name = "PgUp"; break;
                case 6: name = "PgDn"; break;
                case 11: name = "F1"; break;
                case 12: name = "F2"; break;
                case 13: name = "F3"; break;
                case 14: name = "F4"; break;
                case 15: name = "F5"; break;
                case 17: name = "F6"; break;
                case 18: name = "F7"; break;
                case 19: name = "F8"; break;
                case 20: name = "F9"; break;
                case 21: name = "F10"; break;
                case 23: name = "F11"; break;
                case 24: name = "F12"; break;
                default: break;
                }
                break;
            default: break;
            }
            if (!name) {
                *skip = true;
                return i + 1;
            }
            key->code = named_key_code(name, static_cast<uint8_t>(mods));
            key->flags = static_cast<uint8_t>(mods & (shift_left | shift_ctrl | shift_alt));
            return i + 1;
        }
        // Esc then a character: Alt with that key.
        Key inner{0, 0};
        bool inner_skip = false;
        pending_.erase(0, 1);
        const size_t used = decode_one(true, &inner, &inner_skip);
        pending_.insert(0, 1, '\x1B');
        if (!used) return 0;
        const char ch = static_cast<char>(p[1]);
        if (ch >= 0x20 && ch < 0x7F) key->code = char_key_code(ch, shift_alt);
        else key->code = inner.code;
        key->flags = shift_alt;
        *skip = inner_skip;
        return used + 1;
    }
    if (c == '\r' || c == '\n') {
        key->code = named_key_code("Enter", 0);
        return 1;
    }
    if (c == 0x7F || c == 0x08) {
        key->code = named_key_code("Backspace", 0);
        return 1;
    }
    if (c == '\t') {
        key->code = named_key_code("Tab", 0);
        return 1;
    }
    if (c >= 1 && c <= 26) {
        key->code = char_key_code(static_cast<char>('a' + c - 1), shift_ctrl);
        key->flags = shift_ctrl;
        return 1;
    }
    if (c < 0x20) {
        *skip = true;
        return 1;
    }
    if (c < 0x80) {
        key->code = char_key_code(static_cast<char>(c), 0);
        return 1;
    }
    // UTF-8: the characters code page 437 has become their CP437 codes.
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (len == 1) {
        *skip = true;
        return 1;
    }
    if (p.size() < len) {
        if (!timed_out) return 0;
        *skip = true;
        return p.size();
    }
    uint32_t cp = c & (0x3F >> (len - 1));
    for (size_t j = 1; j < len; ++j) cp = (cp << 6) | (static_cast<unsigned char>(p[j]) & 0x3F);
    *skip = true;
    for (const Cp437& e : cp437)
        if (e.cp == cp) {
            key->code = e.ch;
            *skip = false;
        }
    return len;
}

Terminal::Terminal()
{
    if (!isatty(STDIN_FILENO)) return;
    // In the background the terminal is left alone until the program is
    // brought to the front (fd() and poll() look again each time).
    waiting_for_front_ = true;
    take_front();
}

void Terminal::take_front()
{
    if (!waiting_for_front_ || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    waiting_for_front_ = false;
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    saved_termios = t;
    termios_saved = 1;
    add_restorer(restore_modes, resume_raw);
    make_raw(&t);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
    active_ = true;
    raw_active = 1;
}

Terminal::~Terminal() { restore(); }

void Terminal::restore()
{
    raw_active = 0;
    restore_modes();
}

int Terminal::fd()
{
    take_front();
    return active_ ? STDIN_FILENO : -1;
}

void Terminal::poll(Keyboard& keyboard)
{
    take_front();
    if (!active_) return;
    char buf[64];
    ssize_t n = 0;
    struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) n = read(STDIN_FILENO, buf, sizeof buf);
    auto push = [&](TerminalDecoder::Key k) { keyboard.push(k.code, k.flags); };
    // The clock matters only to bytes that came, or wait for the rest of a sequence.
    if (n > 0) decoder_.feed(buf, static_cast<size_t>(n), monotonic_ns(), push);
    else if (decoder_.deadline() != ~0ull) decoder_.flush(monotonic_ns(), push);
}

}  // namespace pc
