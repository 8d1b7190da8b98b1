/*
 * Turns script text into ScriptLine commands and plays them against a running program. Lines come
 * from a source, either a ScriptFile read as it goes or a parsed vector, and ScriptRunner holds
 * just the current one. The program's events arrive through on, which carries out lines through
 * the ScriptActions until one has to wait for a later event. Each line has its own way to be used
 * up: keys by being taken, mouse states by being read, waits by the clock, and the others as soon
 * as they are carried out.
 */
#include "pc/host/script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "pc/host/glove_input.h"
#include "pc/host/line_reader.h"
#include "pc/keyboard.h"

namespace pc {

namespace {

std::string trim(const std::string& s)
{
    // The casts matter because isspace is undefined for a negative char, which bytes above 0x7F
    // can be.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

struct Range {
    long lo, hi;
};

// n numbers (decimal or 0x hexadecimal), each within its range, and nothing
// after them.
bool parse_ints(const std::string& rest, int* out, int n, const Range* ranges)
{
    std::istringstream in(rest);
    for (int i = 0; i < n; ++i) {
        std::string word;
        if (!(in >> word)) return false;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old error would otherwise
        // refuse a good number.
        errno = 0;
        long v = std::strtol(word.c_str(), &end, 0);
        // *end is the first character not used, so "12x" is refused. Numbers before a bad one are
        // already in `out`, so callers drop the line on false.
        if (errno || *end || v < ranges[i].lo || v > ranges[i].hi) return false;
        out[i] = static_cast<int>(v);
    }
    std::string extra;
    return !(in >> extra);
}

// A mouse position takes what the driver's 16-bit registers hold (the
// driver then keeps the pointer in its range); buttons are bits 0 to 2.
constexpr Range mouse_ranges[] = {{-32768, 32767}, {-32768, 32767}, {0, 7}};
// Glove fields are bytes, signed or not.
constexpr Range glove_ranges[] = {{-128, 255}, {-128, 255}, {-128, 255}, {-128, 255}, {-128, 255}, {-128, 255}};
constexpr Range wait_range[] = {{0, 1000000000L}};

// "Shift+Ctrl+Left", "q", "Esc": the BIOS code and the shift flags held.
bool parse_key(std::string name, uint16_t* code, uint8_t* flags)
{
    uint8_t mods = 0;
    for (;;) {
        size_t plus = name.find('+');
        // A plus at the start or the end is the key itself: "Ctrl++" loses "Ctrl+" and leaves "+",
        // which ends the loop.
        if (plus == std::string::npos || plus == 0 || plus + 1 >= name.size()) break;
        std::string m = name.substr(0, plus);
        if (same_word(m, "Shift")) mods |= shift_left;
        else if (same_word(m, "Ctrl")) mods |= shift_ctrl;
        else if (same_word(m, "Alt")) mods |= shift_alt;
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

std::optional<ScriptLine> parse_script_line(const std::string& raw, int number, const std::string& name,
                                            const ScriptError& error)
{
    // Blanks at both ends go before the command is looked at, so an indented "#" still begins a
    // comment and blanks at the end of a type line are not typed.
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') return std::nullopt;
    size_t sp = line.find_first_of(" \t");
    std::string word = line.substr(0, sp);
    // Only one blank is dropped, so "type  hi" with two blanks types a blank before the h.
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    ScriptLine l;
    l.number = number;
    // Reports and gives back nullopt, so a failed check can report and leave in one return. It
    // captures by reference and must not outlive this call.
    auto bad = [&](const std::string& why) {
        error(name + ":" + std::to_string(number) + ": " + why + ": '" + excerpt(line) + "'");
        return std::nullopt;
    };
    if (word == "key") {
        rest = trim(rest);
        uint16_t code = 0;
        if (rest.empty() || !parse_key(rest, &code, &l.flags)) return bad("not a key");
        l.kind = ScriptLine::Kind::key;
        l.codes.push_back(code);
    } else if (word == "type") {
        // The rest of the line after one separating blank, as typed.
        if (rest.empty()) return bad("nothing to type");
        l.kind = ScriptLine::Kind::type;
        for (char c : rest) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                return bad("only printable characters can be typed");
            l.codes.push_back(char_key_code(c, 0));
        }
    } else if (word == "mouse") {
        l.kind = ScriptLine::Kind::mouse;
        if (!parse_ints(rest, l.args, 3, mouse_ranges))
            return bad("want: mouse X Y BUTTONS (X, Y from -32768 to 32767, BUTTONS from 0 to 7)");
    } else if (word == "glove") {
        l.kind = ScriptLine::Kind::glove;
        if (!parse_ints(rest, l.args, 6, glove_ranges))
            return bad("want: glove X Y Z ROT FINGERS KEYS (each from -128 to 255)");
    } else if (word == "pad") {
        // pad attach | pad detach | pad CONTROL VALUE (a stick, a trigger or a button)
        l.kind = ScriptLine::Kind::pad;
        std::istringstream in(rest);
        std::string what, value, extra;
        in >> what >> value >> extra;
        constexpr const char* want =
            "want: pad attach, pad detach, pad AXIS VALUE (leftx lefty rightx righty from -32768 to 32767, "
            "lefttrigger righttrigger from 0 to 32767) or pad BUTTON 0|1";
        if ((what == "attach" || what == "detach") && value.empty()) {
            l.text = what;
        } else {
            const std::optional<PadControl> c = pad_control(what);
            if (!c || value.empty() || !extra.empty()) return bad(want);
            // Relies on the triggers standing after the sticks in PadAxis; a stick axis added
            // behind them would lose its negative half.
            const bool trigger = c->axis && c->index >= static_cast<int>(PadAxis::left_trigger);
            const Range range[] = {{c->axis ? (trigger ? 0 : -32768) : 0, c->axis ? 32767 : 1}};
            // The value goes straight into args[2], beside the axis flag and the index: "pad leftx
            // -200" gives 1, the index of leftx, and -200.
            if (!parse_ints(value, &l.args[2], 1, range)) return bad(want);
            l.text = what;
            l.args[0] = c->axis ? 1 : 0;
            l.args[1] = c->index;
        }
    } else if (word == "wait") {
        l.kind = ScriptLine::Kind::wait;
        if (!parse_ints(rest, l.args, 1, wait_range)) return bad("want: wait MILLISECONDS (up to 1000000000)");
    } else if (word == "snap") {
        l.kind = ScriptLine::Kind::snap;
        // The whole rest is the path, so a name may hold blanks: "snap my shot.png" writes "my
        // shot.png".
        l.text = trim(rest);
        const auto ends_with = [&](const char* ext) {
            return ends_with_word(l.text, ext);
        };
        if (!ends_with(".pcx") && !ends_with(".png")) return bad("want: snap FILE.pcx or FILE.png");
    } else if (word == "record") {
        l.kind = ScriptLine::Kind::record;
        l.text = trim(rest);
        if (l.text != "stop" && !ends_with_word(l.text, ".gif") && !ends_with_word(l.text, ".mp4") &&
            !ends_with_word(l.text, ".webm"))
            return bad("want: record FILE.gif, FILE.mp4 or FILE.webm, or record stop");
    } else {
        return bad("unknown command '" + excerpt(word, 20) + "'");
    }
    return l;
}

std::vector<ScriptLine> parse_script(const std::string& text, const std::string& name, const ScriptError& error)
{
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank lines, comments and bad lines count too, so that reported numbers match the file.
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (auto l = parse_script_line(raw, number, name, error)) lines.push_back(std::move(*l));
    }
    return lines;
}

std::unique_ptr<ScriptFile> ScriptFile::open(const std::string& path, ScriptError report, std::string* error)
{
    auto reader = LineReader::open(path, error);
    if (!reader) return nullptr;
    // make_unique cannot reach the private constructor.
    std::unique_ptr<ScriptFile> f(new ScriptFile);
    f->reader_ = std::move(reader);
    f->name_ = excerpt(path, 1024);
    f->report_ = std::move(report);
    return f;
}

// Defined here because the header only declares LineReader, and unique_ptr needs the whole type to
// delete it.
ScriptFile::~ScriptFile() = default;

std::optional<ScriptLine> ScriptFile::next()
{
    const auto report = [this](const std::string& e) {
        // Reports 1 to 20 are passed on, the 21st becomes the closing note, and later ones just
        // count.
        if (++reports_ <= max_reports) report_(e);
        else if (reports_ == max_reports + 1) report_(name_ + ": more bad lines; the rest are skipped without a word");
    };
    std::string raw;
    bool too_long = false;
    while (reader_->next(&raw, &too_long)) {
        if (too_long) {
            if (trim(raw).rfind('#', 0) == 0) continue;  // a long comment is still a comment
            report(name_ + ":" + std::to_string(reader_->number()) + ": line longer than " +
                   std::to_string(LineReader::default_max_line) + " bytes: '" + excerpt(raw) + "'");
            continue;
        }
        // A blank, a comment and a bad line all give nothing here, so the loop reads on; a caller
        // that gets nothing can take it as the end.
        if (auto l = parse_script_line(raw, reader_->number(), name_, report)) return l;
    }
    if (!reader_->error().empty()) report(name_ + ": " + reader_->error() + "; the script ends here");
    return std::nullopt;
}

bool ScriptFile::has_mouse_lines(const std::string& path)
{
    std::string error;
    // A reader of its own leaves the position of an open ScriptFile alone.
    auto reader = LineReader::open(path, &error);
    if (!reader) return false;
    std::string raw;
    bool too_long = false;
    while (reader->next(&raw, &too_long)) {
        const std::string line = trim(raw);
        // The character after the word is checked so that a longer word such as "mousey" does not
        // count. The numbers are not parsed, so a mouse line with bad ones counts as well.
        if (!too_long && line.rfind("mouse", 0) == 0 && (line.size() == 5 || std::isspace(static_cast<unsigned char>(line[5]))))
            return true;
    }
    return false;
}

ScriptRunner::ScriptRunner(Source source, ScriptActions actions)
    : source_(std::move(source)), act_(std::move(actions))
{
    // Fetching the first line here makes done() right for an empty script before any event;
    // nothing is carried out until on is called.
    current_ = source_();
}

ScriptRunner::ScriptRunner(std::vector<ScriptLine> lines, ScriptActions actions)
    : ScriptRunner(
          [lines = std::move(lines), i = size_t{0}]() mutable -> std::optional<ScriptLine> {
              if (i >= lines.size()) return std::nullopt;
              // Each line is moved out and `i` lives on in the lambda, so the source can be run
              // through once.
              return std::move(lines[i++]);
          },
          std::move(actions))
{
}

uint64_t ScriptRunner::wake_at() const
{
    // A wait has no end until on has reached it and noted its start. One of 250 begun at
    // 1000000000 ends at 1250000000.
    if (!current_ || current_->kind != ScriptLine::Kind::wait || !started_set_) return ~0ull;
    return started_ + static_cast<uint64_t>(current_->args[0]) * 1'000'000;
}

void ScriptRunner::next()
{
    ++index_;
    sub_ = 0;
    // These belong to the line just finished. after_take_ stays as it is, because it tells what
    // the program did last, whichever line is current.
    injected_ = applied_ = started_set_ = false;
    current_ = source_();
}

void ScriptRunner::on(Event event)
{
    // Whether a key may go into the buffer now: when the program waits for
    // one, or asks again after having done something else than take one.
    // A flush loop (ask, take, ask...) thus empties what was there and
    // stops, and the script's next key goes to whoever asks next.
    bool may_inject = event == Event::key_wait;
    // after_take_ starts out true, so a program's first query gets no key and its second does.
    // After a take the same happens again: one query is passed over, the next may be given a key.
    // A key_wait is not held back by this.
    if (event == Event::key_query) {
        may_inject = !after_take_;
        after_take_ = false;
    }
    if (event == Event::key_taken) after_take_ = true;
    const bool key_event = event == Event::key_query || event == Event::key_wait;
    // One event may carry out several lines. `continue` tries the new line at once, and `return`
    // leaves the current one for a later event. next() replaces what `l` refers to, so `l` must
    // not be used after it.
    while (current_) {
        ScriptLine& l = *current_;
        switch (l.kind) {
        case ScriptLine::Kind::glove: {
            GloveSample g{l.args[0], l.args[1], l.args[2], l.args[3], l.args[4], l.args[5]};
            // Nothing holds a glove line back, so of two in a row the second replaces the first
            // within one event; a wait between them keeps the first in force.
            act_.set_glove(g);
            next();
            continue;
        }
        case ScriptLine::Kind::pad:
            if (act_.pad) act_.pad(l);
            next();
            continue;
        case ScriptLine::Kind::wait:
            if (!started_set_) {
                // The time runs from the first event that finds this line current. A separate flag
                // marks the start, since 0 may be a real clock reading.
                started_ = act_.now_ns();
                started_set_ = true;
            }
            if (act_.now_ns() - started_ >= static_cast<uint64_t>(l.args[0]) * 1'000'000) {
                next();
                continue;
            }
            return;
        case ScriptLine::Kind::mouse:
            // Used up by the program's next read of the mouse after it was
            // set; a program that never reset the driver will not read it,
            // and goes on once it asks for a key.
            if (applied_ && event == Event::mouse_read) {
                event = Event::time;  // this read is used up
                next();
                continue;
            }
            if (!applied_) {
                act_.set_mouse(l.args[0], l.args[1], l.args[2]);
                applied_ = true;
            }
            // The key event is not used up here, so a key line that follows can still go in during
            // this same call.
            if (key_event && act_.mouse_in_use && !act_.mouse_in_use()) {
                next();
                continue;
            }
            return;
        case ScriptLine::Kind::record:
            // Begins (or ends) at once, so that the frames from here on are in it.
            if (act_.record) act_.record(l.text);
            next();
            continue;
        case ScriptLine::Kind::snap:
            // A key query or wait marks a point the program has reached by itself. The picture is
            // taken before a following key line puts its key in, so it shows the state without
            // that key.
            if (!key_event) return;
            act_.snap(l.text);
            next();
            continue;
        case ScriptLine::Kind::key:
        case ScriptLine::Kind::type:
            // The take is turned into Event::time so that it cannot count for a following line as
            // well. Lines such as a wait or a glove state still go ahead in this call, but a
            // following key needs a new query or wait.
            if (injected_ && event == Event::key_taken) {
                event = Event::time;
                injected_ = false;
                if (++sub_ >= l.codes.size()) {
                    next();
                    continue;
                }
                return;  // the next character goes in when the program asks again
            }
            // Needing an empty buffer keeps one script key in it at a time, so the next take can
            // be counted as that key. For "type hi", h goes in and its take moves sub_ to 1; i
            // goes in at a later query or wait, and its take makes sub_ 2 and ends the line.
            if (!injected_ && key_event && may_inject && act_.keyboard_empty()) {
                // Typed characters were coded without shift flags, so they are pushed with none.
                act_.push_key(l.codes[sub_], l.kind == ScriptLine::Kind::key ? l.flags : 0);
                injected_ = true;
            }
            return;
        }
    }
}

}  // namespace pc
