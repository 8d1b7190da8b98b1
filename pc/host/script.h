// Input scripts: lines of keys, typed text, mouse and glove states, waits and
// snapshots, each taken when the one before it has been consumed, so that a
// run means the same on a fast or a slow machine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/host/host.h"

namespace pc {

struct ScriptLine {
    enum class Kind { key, type, mouse, glove, wait, snap };
    Kind kind = Kind::key;
    int number = 0;            // line number in the file
    std::vector<uint16_t> codes;   // key: one code; type: one per character
    uint8_t flags = 0;         // shift flags held with a key
    int args[6] = {0, 0, 0, 0, 0, 0};
    std::string text;          // snap: path
};

// Parses a script; each bad line is reported through `error` (with its line
// number) and skipped.
std::vector<ScriptLine> parse_script(const std::string& text, const std::string& name,
                                     const std::function<void(const std::string&)>& error);

// What the script does to the machine.
struct ScriptActions {
    std::function<bool()> keyboard_empty;
    std::function<void(uint16_t code, uint8_t flags)> push_key;
    std::function<void(int x, int y, int buttons)> set_mouse;
    std::function<void(const GloveSample&)> set_glove;
    std::function<void(const std::string& path)> snap;
    std::function<uint64_t()> now_ns;
};

class ScriptRunner {
public:
    enum class Event { time, key_query, key_taken, mouse_read };

    ScriptRunner(std::vector<ScriptLine> lines, ScriptActions actions);
    void on(Event event);
    bool done() const { return index_ >= lines_.size(); }
    bool has_mouse_lines() const;
    size_t position() const { return index_; }
    // When the current line, a wait that has begun, is over (on the clock of
    // the now_ns action); ~0 when the script is not waiting for time.
    uint64_t wake_at() const;

private:
    void next();

    std::vector<ScriptLine> lines_;
    ScriptActions act_;
    size_t index_ = 0;
    size_t sub_ = 0;          // character of a type line
    bool injected_ = false;   // the current key is in the buffer
    bool applied_ = false;    // the current mouse line is set
    uint64_t started_ = 0;    // when the current wait began
    bool started_set_ = false;
};

}  // namespace pc
