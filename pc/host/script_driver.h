// The input script of DESKVR_SCRIPT driving the machine: its keys into the
// keyboard, mouse lines into the mouse, glove lines over the simulated
// glove, pad lines to a live pad, snaps through the presenter, waits on the
// machine's clock. It goes on at the points the program reaches.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pc/host/glove_sim.h"
#include "pc/host/script.h"
#include "pc/timeline.h"

namespace pc {

class GloveInput;
class Machine;

class ScriptDriver {
public:
    using Snap = std::function<bool(const std::string& path)>;

    explicit ScriptDriver(Machine& machine);
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    using Record = std::function<void(const std::string& path)>;
    // Loads the script at `path`, writing snaps through `snap` and starting
    // and stopping recordings through `record`; a script that cannot be read
    // is noted, and there is none.
    void load(const std::string& path, Snap snap, Record record = nullptr);
    bool loaded() const { return runner_ != nullptr; }
    // The live glove that pad lines go to (null: none, and they are noted once).
    void set_glove_input(GloveInput* input) { glove_input_ = input; }
    // The clock's pace was chosen for the script: once it ends, the program is
    // in a person's hands again and the pace goes real.
    void set_paced_for_script(bool paced) { paced_for_script_ = paced; }

    // The program reached `event`'s point (Event::time: the clock).
    void run(ScriptRunner::Event event);
    // The last glove sample a glove line gave, if any.
    std::optional<GloveSample> glove() const { return glove_; }

private:
    void pad(const ScriptLine& line);
    static void wake(void* self, uint64_t);

    Machine& machine_;
    std::unique_ptr<ScriptRunner> runner_;
    Event wake_event_{&ScriptDriver::wake, this};
    GloveInput* glove_input_ = nullptr;
    bool paced_for_script_ = false;
    bool said_pad_lines_ = false;
    std::optional<GloveSample> glove_;
};

}  // namespace pc
