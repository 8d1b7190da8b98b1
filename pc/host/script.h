// Input scripts: lines of keys, typed text, mouse and glove states, waits and
// snapshots, each taken when the one before it has been consumed, so that a
// run means the same on a fast or a slow machine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/host/glove_sim.h"

namespace pc {

struct ScriptLine {
    enum class Kind { key, type, mouse, glove, wait, snap, pad, record };
    Kind kind = Kind::key;
    int number = 0;            // line number in the file
    std::vector<uint16_t> codes;   // key: one code; type: one per character
    uint8_t flags = 0;         // shift flags held with a key
    int args[6] = {0, 0, 0, 0, 0, 0};
    std::string text;          // snap, record: path (or stop); pad: attach, detach or the control's name
};

using ScriptError = std::function<void(const std::string&)>;

// Parses one line of a script (numbered `number` in the file `name`): the
// command, or nothing for a blank line, a comment, or a bad line, which is
// reported through `error` with the file name, line number and a short
// printable excerpt.
std::optional<ScriptLine> parse_script_line(const std::string& raw, int number, const std::string& name,
                                            const ScriptError& error);

// Parses a whole script; each bad line is reported and skipped.
std::vector<ScriptLine> parse_script(const std::string& text, const std::string& name, const ScriptError& error);

// A script file, read a line at a time as the script runs, so that a long
// script costs no memory and one that never ends holds nothing up.
class ScriptFile {
public:
    // Only regular files; null with the reason in `error` otherwise.
    static std::unique_ptr<ScriptFile> open(const std::string& path, ScriptError report, std::string* error);
    ~ScriptFile();
    // The next command, or nothing at the end. Bad lines are reported (the
    // first few; then one note that the rest are skipped quietly).
    std::optional<ScriptLine> next();
    // Whether the file has any mouse line (read through once, a line at a
    // time).
    static bool has_mouse_lines(const std::string& path);

    static constexpr int max_reports = 20;

private:
    ScriptFile() = default;
    std::unique_ptr<class LineReader> reader_;
    std::string name_;
    ScriptError report_;
    int reports_ = 0;
};

// What the script does to the machine.
struct ScriptActions {
    std::function<bool()> keyboard_empty;
    // Whether the program has reset the mouse driver (it reads the mouse).
    std::function<bool()> mouse_in_use;
    std::function<void(uint16_t code, uint8_t flags)> push_key;
    std::function<void(int x, int y, int buttons)> set_mouse;
    std::function<void(const GloveSample&)> set_glove;
    // A pad line: attach, detach, or a control (args: axis?, index, value).
    std::function<void(const ScriptLine&)> pad;
    std::function<void(const std::string& path)> snap;
    // A recording into `path` from now on, or "stop".
    std::function<void(const std::string& path)> record;
    std::function<uint64_t()> now_ns;
};

class ScriptRunner {
public:
    // key_query: the program asks whether a key is waiting; key_wait: it
    // waits for one.
    enum class Event { time, key_query, key_wait, key_taken, mouse_read };
    using Source = std::function<std::optional<ScriptLine>()>;

    ScriptRunner(Source source, ScriptActions actions);
    ScriptRunner(std::vector<ScriptLine> lines, ScriptActions actions);
    void on(Event event);
    bool done() const { return !current_; }
    // Lines consumed so far.
    size_t position() const { return index_; }
    // When the current line, a wait that has begun, is over (on the clock of
    // the now_ns action); ~0 when the script is not waiting for time.
    uint64_t wake_at() const;

private:
    void next();

    Source source_;
    std::optional<ScriptLine> current_;
    ScriptActions act_;
    size_t index_ = 0;
    // A key was taken and the program has not asked since: a flush loop's
    // next question must not pull in and lose the script's next key.
    bool after_take_ = true;
    size_t sub_ = 0;          // character of a type line
    bool injected_ = false;   // the current key is in the buffer
    bool applied_ = false;    // the current mouse line is set
    uint64_t started_ = 0;    // when the current wait began
    bool started_set_ = false;
};

}  // namespace pc
