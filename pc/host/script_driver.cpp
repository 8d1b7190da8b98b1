/*
 * Connects a ScriptRunner to the machine. load opens the script and binds each action to the
 * keyboard, mouse, clock or a callback. After that run passes on the program's events and, after
 * each one, sets the clock to wake it when a begun wait is over. That wake comes back through run
 * as a time event, so a wait ends even while the program asks for nothing.
 */
#include "pc/host/script_driver.h"

#include "pc/host/glove_input.h"
#include "pc/host/notes.h"
#include "pc/machine.h"

namespace pc {

ScriptDriver::ScriptDriver(Machine& machine) : machine_(machine) {}

// The event holds a pointer to this object, so it must leave the clock first.
ScriptDriver::~ScriptDriver() { machine_.clock().cancel(wake_event_); }

void ScriptDriver::load(const std::string& path, Snap snap, Record record)
{
    std::string error;
    auto file = ScriptFile::open(path, [](const std::string& e) { note("DESKVR_SCRIPT: %s (line skipped)", e.c_str()); },
                                 &error);
    if (!file) {
        note("DESKVR_SCRIPT='%s': %s; no script", excerpt(path).c_str(), error.c_str());
        return;
    }
    ScriptActions act;
    act.keyboard_empty = [this] { return machine_.keyboard().empty(); };
    act.mouse_in_use = [this] { return machine_.mouse().driver_reset(); };
    act.push_key = [this](uint16_t code, uint8_t flags) { machine_.keyboard().push(code, flags); };
    act.set_mouse = [this](int x, int y, int b) { machine_.mouse().set_state(x, y, b); };
    act.set_glove = [this](const GloveSample& g) { glove_ = g; };
    act.pad = [this](const ScriptLine& l) { pad(l); };
    act.snap = [snap = std::move(snap)](const std::string& p) { snap(p); };
    // Handed over unwrapped so that a null one stays empty, which the runner tests for before
    // calling.
    act.record = std::move(record);
    act.now_ns = [this] { return machine_.clock().now(); };
    const bool mouse_lines = ScriptFile::has_mouse_lines(path);
    runner_ = std::make_unique<ScriptRunner>(
        [f = std::shared_ptr<ScriptFile>(std::move(file))] { return f->next(); }, std::move(act));
    if (mouse_lines) machine_.mouse().set_present(true);
}

void ScriptDriver::run(ScriptRunner::Event e)
{
    if (!runner_) return;
    runner_->on(e);
    const uint64_t wake = runner_->wake_at();
    // The wake is set anew or cancelled after each event, so none is left over from a wait that
    // has ended.
    if (wake != ~0ull) machine_.clock().schedule(wake_event_, wake);
    else machine_.clock().cancel(wake_event_);
    if (runner_->done() && paced_for_script_) {
        // Cleared first, so the pace is changed once and later choices are left alone.
        paced_for_script_ = false;
        machine_.set_pace(Timeline::Pace::real);
    }
}

void ScriptDriver::pad(const ScriptLine& l)
{
    // Stands as the reason when there is no live glove; otherwise script_pad is given the text to
    // fill in its own.
    std::string error = "pad lines need DESKVR_GLOVE=gamepad";
    const bool attach = l.text == "attach", detach = l.text == "detach";
    std::optional<PadControl> control;
    if (!attach && !detach) control = PadControl{l.args[0] != 0, l.args[1]};
    if (glove_input_ && glove_input_->script_pad(attach, detach, control, l.args[2], &error)) return;
    // Only the lack of a live glove is noted once; with one, each refused line is noted.
    if (!glove_input_ && said_pad_lines_) return;
    said_pad_lines_ = true;
    note("DESKVR_SCRIPT: line %d: %s (line skipped)", l.number, error.c_str());
}

void ScriptDriver::wake(void* self, uint64_t) { static_cast<ScriptDriver*>(self)->run(ScriptRunner::Event::time); }

}  // namespace pc
