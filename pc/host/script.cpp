#include "pc/host/script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <strings.h>

#include "pc/keyboard.h"

namespace pc {

namespace {

std::string trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

bool parse_ints(const std::string& rest, int* out, int n)
{
    std::istringstream in(rest);
    for (int i = 0; i < n; ++i) {
        std::string word;
        if (!(in >> word)) return false;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(word.c_str(), &end, 0);
        if (errno || *end || v < -1000000000L || v > 1000000000L) return false;
        out[i] = static_cast<int>(v);
    }
    std::string extra;
    return !(in >> extra);
}

// "Shift+Ctrl+Left", "q", "Esc": the BIOS code and the shift flags held.
bool parse_key(std::string name, uint16_t* code, uint8_t* flags)
{
    uint8_t mods = 0;
    for (;;) {
        size_t plus = name.find('+');
        if (plus == std::string::npos || plus == 0 || plus + 1 >= name.size()) break;
        std::string m = name.substr(0, plus);
        if (!strcasecmp(m.c_str(), "Shift")) mods |= shift_left;
        else if (!strcasecmp(m.c_str(), "Ctrl")) mods |= shift_ctrl;
        else if (!strcasecmp(m.c_str(), "Alt")) mods |= shift_alt;
        else return false;
        name.erase(0, plus + 1);
    }
    if (name.size() == 1 && static_cast<unsigned char>(name[0]) >= 0x21 && static_cast<unsigned char>(name[0]) < 0x7F) {
        *code = char_key_code(name[0], mods);
    } else {
        *code = named_key_code(name.c_str(), mods);
        if (!*code) return false;
    }
    *flags = mods;
    return true;
}

}  // namespace

std::vector<ScriptLine> parse_script(const std::string& text, const std::string& name,
                                     const std::function<void(const std::string&)>& error)
{
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find_first_of(" \t");
        std::string word = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        ScriptLine l;
        l.number = number;
        auto bad = [&](const std::string& why) {
            error(name + ":" + std::to_string(number) + ": " + why + ": '" + line + "'");
        };
        if (word == "key") {
            rest = trim(rest);
            uint16_t code = 0;
            if (rest.empty() || !parse_key(rest, &code, &l.flags)) {
                bad("not a key");
                continue;
            }
            l.kind = ScriptLine::Kind::key;
            l.codes.push_back(code);
        } else if (word == "type") {
            // The rest of the line after one separating blank, as typed.
            if (rest.empty()) {
                bad("nothing to type");
                continue;
            }
            l.kind = ScriptLine::Kind::type;
            bool ok = true;
            for (char c : rest) {
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) ok = false;
                else l.codes.push_back(char_key_code(c, 0));
            }
            if (!ok) {
                bad("only printable characters can be typed");
                continue;
            }
        } else if (word == "mouse") {
            l.kind = ScriptLine::Kind::mouse;
            if (!parse_ints(rest, l.args, 3)) {
                bad("want: mouse X Y BUTTONS");
                continue;
            }
        } else if (word == "glove") {
            l.kind = ScriptLine::Kind::glove;
            if (!parse_ints(rest, l.args, 6)) {
                bad("want: glove X Y Z ROT FINGERS KEYS");
                continue;
            }
        } else if (word == "wait") {
            l.kind = ScriptLine::Kind::wait;
            if (!parse_ints(rest, l.args, 1) || l.args[0] < 0) {
                bad("want: wait MILLISECONDS");
                continue;
            }
        } else if (word == "snap") {
            l.kind = ScriptLine::Kind::snap;
            l.text = trim(rest);
            const auto ends_with = [&](const char* ext) {
                return l.text.size() > 4 && !strcasecmp(l.text.c_str() + l.text.size() - 4, ext);
            };
            if (!ends_with(".pcx") && !ends_with(".png")) {
                bad("want: snap FILE.pcx or FILE.png");
                continue;
            }
        } else {
            bad("unknown command '" + word + "'");
            continue;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

ScriptRunner::ScriptRunner(std::vector<ScriptLine> lines, ScriptActions actions)
    : lines_(std::move(lines)), act_(std::move(actions))
{
}

bool ScriptRunner::has_mouse_lines() const
{
    for (const ScriptLine& l : lines_)
        if (l.kind == ScriptLine::Kind::mouse) return true;
    return false;
}

uint64_t ScriptRunner::wake_at() const
{
    if (index_ >= lines_.size() || lines_[index_].kind != ScriptLine::Kind::wait || !started_set_) return ~0ull;
    return started_ + static_cast<uint64_t>(lines_[index_].args[0]) * 1'000'000;
}

void ScriptRunner::next()
{
    ++index_;
    sub_ = 0;
    injected_ = applied_ = started_set_ = false;
}

void ScriptRunner::on(Event event)
{
    while (index_ < lines_.size()) {
        ScriptLine& l = lines_[index_];
        switch (l.kind) {
        case ScriptLine::Kind::glove: {
            GloveSample g{l.args[0], l.args[1], l.args[2], l.args[3], l.args[4], l.args[5]};
            act_.set_glove(g);
            next();
            continue;
        }
        case ScriptLine::Kind::wait:
            if (!started_set_) {
                started_ = act_.now_ns();
                started_set_ = true;
            }
            if (act_.now_ns() - started_ >= static_cast<uint64_t>(l.args[0]) * 1'000'000) {
                next();
                continue;
            }
            return;
        case ScriptLine::Kind::mouse:
            if (applied_ && event == Event::mouse_read) {
                event = Event::time;  // this read is used up
                next();
                continue;
            }
            if (!applied_) {
                act_.set_mouse(l.args[0], l.args[1], l.args[2]);
                applied_ = true;
            }
            return;
        case ScriptLine::Kind::snap:
            if (event != Event::key_query) return;
            act_.snap(l.text);
            next();
            continue;
        case ScriptLine::Kind::key:
        case ScriptLine::Kind::type:
            if (injected_ && event == Event::key_taken) {
                event = Event::time;
                injected_ = false;
                if (++sub_ >= l.codes.size()) {
                    next();
                    continue;
                }
                return;  // the next character goes in when the program asks again
            }
            if (!injected_ && event == Event::key_query && act_.keyboard_empty()) {
                act_.push_key(l.codes[sub_], l.kind == ScriptLine::Kind::key ? l.flags : 0);
                injected_ = true;
            }
            return;
        }
    }
}

}  // namespace pc
