/*
 * Feeds host input into the emulated machine and shows its picture, driven by calls from the
 * program's thread. Service and key_query poll the terminal and window, then step the input
 * script; service also presents a picture when the frame number changes. The constructor sets up
 * the terminal, glove, script and watchdog in that order, video_mode opens and drops the window,
 * and shutdown stops the watchdog before taking the rest down. The watchdog is the one thread
 * started here; its stop flag and the script's glove sample each have their own mutex.
 */
#include "pc/host/host.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "pc/clock.h"
#include "pc/host/display.h"
#include "pc/host/glove_sim.h"
#include "pc/host/lpt_ppdev.h"
#include "pc/host/script.h"
#include "pc/host/snapshot.h"
#include "pc/host/terminal.h"
#include "pc/machine.h"
#include "pc/power_glove.h"

namespace pc {

namespace {
// Slots fill from the front and are never cleared; being atomic, they can be read by the watchdog
// without a lock.
std::atomic<void (*)()> emergency_restores[8];
}

// A function already registered keeps its one slot. There is room for eight different functions; a
// ninth is not recorded.
void add_emergency_restore(void (*restore)())
{
    for (auto& slot : emergency_restores) {
        // A failed exchange writes the slot's value into `empty`, so it must start as null again
        // for each slot.
        void (*empty)() = nullptr;
        if (slot.load() == restore || slot.compare_exchange_strong(empty, restore)) return;
    }
}

void run_emergency_restores()
{
    for (auto& slot : emergency_restores)
        if (void (*f)() = slot.load()) f();
}

struct Host::Impl {
    Machine& machine;
    // Refers to Host's settings_, which is declared before impl_ and therefore outlives it.
    const Settings& settings;
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<Display> display;
    std::unique_ptr<ScriptRunner> script;
    bool graphics = false;
    Picture shown;  // the last picture presented, its buffer reused each frame
    bool noted_headless = false;
    uint64_t last_pump = 0;
    // No frame has this number, so the first service() with a window presents at once.
    uint64_t last_frame = ~0ull;
    uint64_t first_close = 0;
    bool close_pending = false;

    mutable std::mutex glove_mutex;
    std::optional<GloveSample> glove;
    GloveSim glove_sim;

    std::mutex watch_mutex;
    std::condition_variable watch_cv;
    bool watch_stop = false;
    std::thread watchdog;
    bool down = false;

    Impl(Machine& m, const Settings& s) : machine(m), settings(s) {}

    // Unless forced, does nothing within 1 ms of the last poll, so a program asking for keys in a
    // tight loop stays cheap: after a poll at 5.0 ms, a call at 5.4 ms returns at once.
    void pump(bool force)
    {
        const uint64_t now = now_ns();
        if (!force && now - last_pump < 1'000'000) return;
        last_pump = now;
        if (terminal) terminal->poll(machine.keyboard());
        if (display) {
            const int closes = display->pump(machine.keyboard(), machine.mouse(), machine.game_port());
            // All closes of one poll share `now`, so two of them already count as a double close.
            for (int i = 0; i < closes; ++i) window_closed(now);
        }
    }

    // Closing the window types Esc, the programs' own way out; a second
    // request within two seconds ends the program.
    void window_closed(uint64_t now)
    {
        // After a close at 10 s, one at 11.5 s ends the program, while one at 13 s types Esc again
        // and starts a new two seconds. close_pending keeps a first close from being measured
        // against the initial zero.
        if (close_pending && now - first_close < 2'000'000'000ull) {
            std::fprintf(stderr, "deskvr: window closed twice; ending the program\n");
            std::exit(0);
        }
        close_pending = true;
        first_close = now;
        machine.keyboard().push(named_key_code("Esc", 0));
    }

    void start_watchdog(double seconds)
    {
        watchdog = std::thread([this, seconds] {
            std::unique_lock lock(watch_mutex);
            const auto deadline = std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(seconds));
            // The predicate catches a stop set before the wait began and ignores spurious wakeups.
            if (watch_cv.wait_until(lock, deadline, [this] { return watch_stop; })) return;
            Terminal::restore();
            run_emergency_restores();
            std::fprintf(stderr, "deskvr: DESKVR_TIMEOUT: still running after %g s; ending with status 124\n",
                         seconds);
            std::fflush(stderr);
            // The program's thread may be stuck, so leave without exit handlers or static
            // destructors, which could hang on what it holds.
            _exit(124);
        });
    }

    void load_script(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "deskvr: DESKVR_SCRIPT='%s': cannot read the file; no script\n", path.c_str());
            return;
        }
        std::stringstream text;
        text << in.rdbuf();
        auto lines = parse_script(text.str(), path, [](const std::string& e) {
            std::fprintf(stderr, "deskvr: DESKVR_SCRIPT: %s (line skipped)\n", e.c_str());
        });
        ScriptActions act;
        act.keyboard_empty = [this] { return machine.keyboard().empty(); };
        act.push_key = [this](uint16_t code, uint8_t flags) { machine.keyboard().push(code, flags); };
        act.set_mouse = [this](int x, int y, int b) { machine.mouse().set_state(x, y, b); };
        // The newest sample replaces the last and stays in force until another glove line.
        act.set_glove = [this](const GloveSample& g) {
            std::lock_guard lock(glove_mutex);
            glove = g;
        };
        act.snap = [this](const std::string& p) { snap(p); };
        act.now_ns = [] { return now_ns(); };
        script = std::make_unique<ScriptRunner>(std::move(lines), std::move(act));
        // Script mouse lines need a mouse even when no window provides one.
        if (script->has_mouse_lines()) machine.mouse().set_present(true);
    }

    bool snap(const std::string& path)
    {
        std::string error;
        if (!write_picture(machine.vga().picture(true), path, &error)) {
            std::fprintf(stderr, "deskvr: snap %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        return true;
    }
};

Host::Host(Machine& machine) : settings_(Settings::from_environment()), impl_(new Impl(machine, settings_))
{
    impl_->terminal = std::make_unique<Terminal>();
    impl_->glove_sim = GloveSim::from_setting(settings_.glove);
    if (!settings_.script.empty()) impl_->load_script(settings_.script);
    // Started last, so the time limit does not count the setup above; zero or less means no limit.
    if (settings_.timeout_s > 0) impl_->start_watchdog(settings_.timeout_s);
}

// The watchdog must be joined before Impl goes: destroying a joinable std::thread terminates the
// program.
Host::~Host() { shutdown(); }

void Host::service()
{
    impl_->pump(false);
    if (impl_->script) impl_->script->on(ScriptRunner::Event::time);
    if (impl_->display && impl_->graphics) {
        // Several calls within one frame present once, and frames missed between calls are
        // skipped, not caught up.
        const uint64_t frame = Vga::frame_at(now_ns());
        if (frame != impl_->last_frame) {
            impl_->last_frame = frame;
            impl_->machine.vga().picture_into(&impl_->shown);
            impl_->display->present(impl_->shown);
        }
    }
}

void Host::key_query()
{
    // Polling comes first, so the script's keyboard_empty sees keys that have just arrived.
    impl_->pump(false);
    if (impl_->script) impl_->script->on(ScriptRunner::Event::key_query);
}

void Host::key_taken()
{
    if (impl_->script) impl_->script->on(ScriptRunner::Event::key_taken);
}

void Host::mouse_read()
{
    if (impl_->script) impl_->script->on(ScriptRunner::Event::mouse_read);
}

// Running headless still counts as success; false comes back only when the setting demands a
// window and none opens.
bool Host::video_mode(bool graphics)
{
    Impl& d = *impl_;
    d.graphics = graphics;
    if (!graphics) {
        d.display.reset();
        return true;
    }
    if (d.display || settings_.video == Settings::Video::headless) return true;
    if (settings_.video == Settings::Video::automatic && !display_reachable()) {
        if (!d.noted_headless) {
            std::fprintf(stderr, "deskvr: no display reachable; running headless\n");
            d.noted_headless = true;
        }
        return true;
    }
    std::string error = "no display (DISPLAY is not set)";
    if (display_reachable()) d.display = open_window(settings_.scale, &error);
    if (d.display) {
        d.machine.mouse().set_present(true);
        // Makes the next service() draw into the new window even if the frame number has not
        // changed.
        d.last_frame = ~0ull;
        return true;
    }
    if (settings_.video == Settings::Video::window) {
        std::fprintf(stderr, "deskvr: DESKVR_VIDEO=window: cannot open a window: %s\n", error.c_str());
        d.graphics = false;
        return false;
    }
    if (!d.noted_headless) {
        std::fprintf(stderr, "deskvr: cannot open a window (%s); running headless\n", error.c_str());
        d.noted_headless = true;
    }
    return true;
}

std::optional<GloveSample> Host::script_glove() const
{
    std::lock_guard lock(impl_->glove_mutex);
    return impl_->glove;
}

// The returned copy's override calls back into this Host, so it must not outlive it. The stored
// simulation has no override, which is why glove_now() asks for the script's sample itself.
GloveSim Host::glove_sim() const
{
    GloveSim sim = impl_->glove_sim;
    sim.set_override([this] { return script_glove(); });
    return sim;
}

GloveSample Host::glove_now() const
{
    if (auto g = script_glove()) return *g;
    return impl_->glove_sim.sample(now_ns());
}

// Never returns null: a port that cannot be opened becomes NoLptDevice. A glove kind of none also
// gives NoLptDevice, whatever DESKVR_LPT1 says.
std::unique_ptr<LptBackend> Host::make_lpt_backend()
{
    const std::string& what = settings_.lpt1;
    if (what == "none" || impl_->glove_sim.kind() == GloveSim::Kind::none) return std::make_unique<NoLptDevice>();
    if (what == "glove") {
        return std::make_unique<PowerGlove>(
            [this] {
                const GloveSample s = glove_now();
                GloveBytes b;
                // The casts keep the low byte: an x of 200 becomes -56, a rot of -1 becomes 255.
                b.x = static_cast<int8_t>(s.x);
                b.y = static_cast<int8_t>(s.y);
                b.z = static_cast<int8_t>(s.z);
                b.rot = static_cast<uint8_t>(s.rot);
                b.fingers = static_cast<uint8_t>(s.fingers);
                b.keys = static_cast<uint8_t>(s.keys);
                return b;
            },
            [] { return now_ns(); });
    }
    std::string error;
    auto port = open_ppdev(what, &error);
    if (!port) {
        std::fprintf(stderr, "deskvr: DESKVR_LPT1='%s': %s; nothing attached\n", what.c_str(), error.c_str());
        return std::make_unique<NoLptDevice>();
    }
    return port;
}

bool Host::snap(const std::string& path) { return impl_->snap(path); }

void Host::shutdown()
{
    Impl& d = *impl_;
    if (d.down) return;
    d.down = true;
    {
        std::lock_guard lock(d.watch_mutex);
        d.watch_stop = true;
    }
    d.watch_cv.notify_all();
    // Join with watch_mutex released, since the watchdog must take it again to leave its wait.
    if (d.watchdog.joinable()) d.watchdog.join();
    d.display.reset();
    if (d.terminal) Terminal::restore();
}

}  // namespace pc
