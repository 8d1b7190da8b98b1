#include "pc/linux/host.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "pc/linux/console_capture.h"
#include "pc/host/display.h"
#include "pc/host/glove_input.h"
#include "pc/host/glove_sim.h"
#include "pc/host/line_reader.h"
#include "pc/linux/lpt_ppdev.h"
#include "pc/host/script.h"
#include "pc/linux/serial_fd.h"
#include "pc/host/serial_open.h"
#include "pc/linux/signals.h"
#include "pc/host/snapshot.h"
#include "pc/host/stereo.h"
#include "pc/linux/terminal.h"
#include "pc/host/text_screen.h"
#include "pc/machine.h"
#include "pc/power_glove.h"

namespace pc {

namespace {

uint64_t monotonic_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

struct Host::Impl {
    Machine& machine;
    const Settings& settings;
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<Display> display;
    std::unique_ptr<WindowInput> input;
    std::unique_ptr<ScriptRunner> script;
    Event script_event{&Impl::script_time, this};
    bool automatic_virtual = false;  // the pace was chosen for the script
    bool graphics = false;
    Picture shown;  // the last picture presented, its buffer reused each frame
    Picture next;
    bool shown_valid = false;
    uint64_t shown_changes = 0;
    StereoScreen screen;  // the monitor's picture at each retrace, composed in stereo
    bool noted_headless = false;
    // The text screen, filled by the console output while a window may show
    // it; never freed, as output may come until the process ends.
    TextScreen* text = nullptr;
    uint64_t shown_text = 0;  // nothing printed yet: no window for it
    Picture text_picture;
    uint64_t first_close = 0;
    bool close_pending = false;

    std::optional<GloveSample> glove;
    GloveSim glove_sim;
    std::unique_ptr<GloveInput> glove_input;  // a pad or the mouse moving the glove
    bool said_pad_lines = false;

    std::mutex watch_mutex;
    std::condition_variable watch_cv;
    bool watch_stop = false;
    std::thread watchdog;
    bool down = false;

    uint64_t last_pump = 0;
    bool presented = false;
    int end_fd = -1;  // readable when an ending signal came
    std::vector<struct pollfd> fds;
    std::vector<FdLine*> fd_lines;

    Impl(Machine& m, const Settings& s) : machine(m), settings(s), screen(s.stereo, m.com(0), m.com(1)) {}

    // Everything the host's sources have, without waiting. The window
    // system is asked when its descriptor said so (`window_ready`), after a
    // picture was presented (its replies may bring events along), and at
    // least every poll interval.
    void take_input(bool window_ready)
    {
        const uint64_t now = monotonic_ns();
        if (terminal) terminal->poll(machine.keyboard(), now);
        if (glove_input) glove_input->pump();
        if (input && (window_ready || presented || input->event_fd() < 0 ||
                      now - last_pump >= static_cast<uint64_t>(input->poll_interval_ms()) * 1'000'000)) {
            presented = false;
            last_pump = now;
            const WindowRequests r = input->pump(machine.keyboard(), machine.mouse(), machine.game_port());
            for (int i = 0; i < r.closes; ++i) window_closed(now);
            if (r.snapshot) screenshot();
            if (r.pauses % 2) hold_still();
        }
    }

    // An ending signal ends the program at the next touch of the machine
    // outside an interrupt handler, so that its exit handlers run as the
    // program's own code would.
    void end_now_if_asked()
    {
        if (!machine.in_handler()) pc::end_if_asked();
    }

    // Text mode: the text screen is shown when it changed, the window
    // opening for it the first time.
    void show_text()
    {
        if (graphics || !text || text->changes() == shown_text) return;
        shown_text = text->changes();
        if (!open_display() || !display) return;
        text->draw(&text_picture, machine.vga().picture().palette);
        display->present(text_picture);
        presented = true;
    }

    // Opens the window when a display is to be had. False only when
    // DESKVR_VIDEO=window asked for one that cannot be opened.
    bool open_display()
    {
        if (display) return true;
        if (settings.video == Settings::Video::headless) {
            if (glove_input) glove_input->graphics(false);
            return true;
        }
        std::string error;
        const bool reachable = display_reachable(&error);
        if (!reachable && glove_input) glove_input->graphics(false);
        // Why there is no window, said once.
        auto note = [this](const std::string& line) {
            if (!noted_headless) std::fprintf(stderr, "deskvr: %s\n", line.c_str());
            noted_headless = true;
        };
        if (settings.video == Settings::Video::automatic && !reachable) {
            note(error + "; running headless");
            return true;
        }
        if (reachable) display = open_window(settings.scale, static_cast<int>(settings.filter), &error);
        if (display) {
            display->set_title(title(false));
            input = open_window_input(*display);
            machine.mouse().set_present(true);
            if (glove_input) glove_input->graphics(true);
            return true;
        }
        if (settings.video == Settings::Video::window) {
            note("DESKVR_VIDEO=window: cannot open a window: " + error);
            return false;
        }
        note("cannot open a window (" + error + "); running headless");
        return true;
    }

    // The window's title: the program, and the keys of the window.
    std::string title(bool paused) const
    {
        const std::string name = program_invocation_short_name;
        std::string t = name + " (deskvr)";
        if (paused) return t + " - paused: Pause goes on";
        if (name == "demo") t += " - ? for help";
        return t + " - F12 screenshot, Pause pauses";
    }

    // The screenshot key: the picture on screen into a new PNG in the
    // current directory.
    void screenshot()
    {
        const std::string name = program_invocation_short_name;
        for (int i = 1; i < 10000; ++i) {
            char path[64];
            std::snprintf(path, sizeof path, "%s-%03d.png", name.c_str(), i);
            if (access(path, F_OK) == 0) continue;
            if (snap(path)) std::fprintf(stderr, "deskvr: screenshot %s\n", path);
            return;
        }
        std::fprintf(stderr, "deskvr: screenshot: no free name left for %s-NNN.png\n", name.c_str());
    }

    // The pause key: the PC stands still, its clock included, until the key
    // comes again (or the window is closed, or the program is ended). Keys
    // typed meanwhile wait in the keyboard.
    void hold_still()
    {
        const uint64_t start = monotonic_ns();
        if (display) display->set_title(title(true));
        bool paused = true;
        while (paused) {
            struct pollfd p[2];
            nfds_t n = 0;
            if (input->event_fd() >= 0) p[n++] = {input->event_fd(), POLLIN, 0};
            if (end_fd >= 0) p[n++] = {end_fd, POLLIN, 0};
            ::poll(p, n, input->event_fd() >= 0 ? 100 : 10);
            end_now_if_asked();
            const WindowRequests r = input->pump(machine.keyboard(), machine.mouse(), machine.game_port());
            if (r.snapshot) screenshot();
            if (r.pauses % 2 || r.closes) paused = false;
            for (int i = 0; i < r.closes; ++i) window_closed(monotonic_ns());
        }
        machine.clock_stopped(monotonic_ns() - start);
        if (display) display->set_title(title(false));
    }

    // The serial lines that end in a host descriptor and take input now.
    void gather_lines()
    {
        fd_lines.clear();
        for (int i = 0; i < 2; ++i)
            if (auto* line = dynamic_cast<FdLine*>(machine.com(i).line()))
                if (line->wants_input()) fd_lines.push_back(line);
    }

    // Waits for the host's sources until `deadline` (host time, ~0: none);
    // `block` false only looks.
    void wait_sources(uint64_t deadline, bool block)
    {
        gather_lines();
        fds.clear();
        const int term_fd = terminal ? terminal->fd() : -1;
        const int window_fd = input ? input->event_fd() : -1;
        if (term_fd >= 0) fds.push_back({term_fd, POLLIN, 0});
        if (window_fd >= 0) fds.push_back({window_fd, POLLIN, 0});
        for (FdLine* l : fd_lines) fds.push_back({l->fd(), POLLIN, 0});
        if (end_fd >= 0) fds.push_back({end_fd, POLLIN, 0});

        struct timespec timeout{0, 0};
        struct timespec* wait_for = &timeout;
        if (block) {
            uint64_t until = deadline;
            if (terminal) until = std::min(until, terminal->deadline());
            const uint64_t now = monotonic_ns();
            if (input) until = std::min(until, now + static_cast<uint64_t>(input->poll_interval_ms()) * 1'000'000);
            if (glove_input && glove_input->poll_interval_ms() > 0)
                until = std::min(until, now + static_cast<uint64_t>(glove_input->poll_interval_ms()) * 1'000'000);
            if (until == ~0ull) {
                wait_for = nullptr;
            } else if (until > now) {
                timeout.tv_sec = static_cast<time_t>((until - now) / 1'000'000'000ull);
                timeout.tv_nsec = static_cast<long>((until - now) % 1'000'000'000ull);
            }
            if (fds.empty() && !wait_for) {
                // Nothing could ever end this wait but a signal.
                pause();
                return;
            }
        } else if (fds.size() == (end_fd >= 0 ? 1u : 0u)) {
            take_input(false);
            return;
        }
        const int n = ppoll(fds.empty() ? nullptr : fds.data(), fds.size(), wait_for, nullptr);
        if (n < 0) return;
        if (end_fd >= 0 && fds.back().revents) {
            char bytes[16];
            while (read(end_fd, bytes, sizeof bytes) > 0) {
            }
            end_now_if_asked();
        }
        // The lines first: a byte that arrived is on its wire before the
        // program hears of a key pressed at the same time.
        size_t first_line = (term_fd >= 0) + (window_fd >= 0);
        for (size_t i = 0; i < fd_lines.size(); ++i)
            if (fds[first_line + i].revents) fd_lines[i]->read_input();
        take_input(window_fd >= 0 && fds[term_fd >= 0 ? 1 : 0].revents);
    }

    // Closing the window types Esc, the programs' own way out; a second
    // request within two seconds ends the program.
    void window_closed(uint64_t now)
    {
        if (close_pending && now - first_close < 2'000'000'000ull) {
            std::fprintf(stderr, "deskvr: window closed again; ending the program\n");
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
            if (watch_cv.wait_until(lock, deadline, [this] { return watch_stop; })) return;
            run_restorers();
            std::fprintf(stderr, "deskvr: DESKVR_TIMEOUT: still running after %g s; ending with status 124\n",
                         seconds);
            std::fflush(stderr);
            _exit(124);
        });
    }

    void load_script(const std::string& path)
    {
        std::string error;
        auto file = ScriptFile::open(path, [](const std::string& e) {
            std::fprintf(stderr, "deskvr: DESKVR_SCRIPT: %s (line skipped)\n", e.c_str());
        }, &error);
        if (!file) {
            std::fprintf(stderr, "deskvr: DESKVR_SCRIPT='%s': %s; no script\n", excerpt(path).c_str(), error.c_str());
            return;
        }
        ScriptActions act;
        act.keyboard_empty = [this] { return machine.keyboard().empty(); };
        act.mouse_in_use = [this] { return machine.mouse().driver_reset(); };
        act.push_key = [this](uint16_t code, uint8_t flags) { machine.keyboard().push(code, flags); };
        act.set_mouse = [this](int x, int y, int b) { machine.mouse().set_state(x, y, b); };
        act.set_glove = [this](const GloveSample& g) { glove = g; };
        act.pad = [this](const ScriptLine& l) { script_pad(l); };
        act.snap = [this](const std::string& p) { snap(p); };
        act.now_ns = [this] { return machine.clock().now(); };
        const bool mouse_lines = ScriptFile::has_mouse_lines(path);
        script = std::make_unique<ScriptRunner>(
            [f = std::shared_ptr<ScriptFile>(std::move(file))] { return f->next(); }, std::move(act));
        if (mouse_lines) machine.mouse().set_present(true);
    }

    // The script goes on at a point the program reached; a wait it begins
    // wakes it on the machine's clock.
    void run_script(ScriptRunner::Event e)
    {
        if (!script) return;
        script->on(e);
        const uint64_t wake = script->wake_at();
        if (wake != ~0ull) machine.clock().schedule(script_event, wake);
        else machine.clock().cancel(script_event);
        if (script->done() && automatic_virtual) {
            // Past the script, the program is in a person's hands again.
            automatic_virtual = false;
            machine.set_pace(Timeline::Pace::real);
        }
    }

    void script_pad(const ScriptLine& l)
    {
        std::string error = "pad lines need DESKVR_GLOVE=gamepad";
        const bool attach = l.text == "attach", detach = l.text == "detach";
        std::optional<PadControl> control;
        if (!attach && !detach) control = PadControl{l.args[0] != 0, l.args[1]};
        if (glove_input && glove_input->script_pad(attach, detach, control, l.args[2], &error)) return;
        if (!glove_input && said_pad_lines) return;
        said_pad_lines = true;
        std::fprintf(stderr, "deskvr: DESKVR_SCRIPT: line %d: %s (line skipped)\n", l.number, error.c_str());
    }

    static void script_time(void* self, uint64_t) { static_cast<Impl*>(self)->run_script(ScriptRunner::Event::time); }

    bool snap(const std::string& path)
    {
        std::string error;
        if (!graphics && text) {
            text->draw(&text_picture, machine.vga().picture().palette);
            if (write_picture(text_picture, path, &error)) return true;
            std::fprintf(stderr, "deskvr: snap %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        if (!screen.snap(machine.vga(), path, &error)) {
            std::fprintf(stderr, "deskvr: snap %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        return true;
    }

    // The clock's pace: virtual for a headless scripted run with nothing
    // outside the PC attached, else real; DESKVR_CLOCK decides when set.
    Timeline::Pace choose_pace() const
    {
        if (settings.clock == Settings::Clock::real) return Timeline::Pace::real;
        if (settings.clock == Settings::Clock::virtual_time) return Timeline::Pace::virtual_time;
        const bool headless = settings.video == Settings::Video::headless ||
                              (settings.video == Settings::Video::automatic && !display_reachable());
        // A pad or a mouse moving the glove is a person's hand: real time.
        const bool outside = serial_setting_is_outside(settings.com[0]) || serial_setting_is_outside(settings.com[1]) ||
                             (settings.lpt1 != "glove" && settings.lpt1 != "none") || settings.glove == "gamepad" ||
                             settings.glove == "mouse";
        return headless && script && !outside ? Timeline::Pace::virtual_time : Timeline::Pace::real;
    }
};

Host::Host(Machine& machine) : settings_(Settings::from_environment()), impl_(new Impl(machine, settings_))
{
    Impl& d = *impl_;
    install_signal_handlers();
    d.end_fd = catch_end_signals();
    d.terminal = std::make_unique<Terminal>();
    d.glove_sim = GloveSim::from_setting(settings_.glove);
    d.glove_input = GloveInput::open(d.glove_sim, machine.clock());
    if (!settings_.script.empty()) d.load_script(settings_.script);
    if (settings_.timeout_s > 0) d.start_watchdog(settings_.timeout_s);
    // A window may show text mode: the console output goes onto the text
    // screen too.
    if (settings_.video == Settings::Video::window ||
        (settings_.video == Settings::Video::automatic && display_reachable())) {
        d.text = new TextScreen();
        capture_console(d.text);
    }
    const Timeline::Pace pace = d.choose_pace();
    d.automatic_virtual = pace == Timeline::Pace::virtual_time && settings_.clock == Settings::Clock::automatic;
    machine.clock().set_pace(pace);
    // What hangs off the ports.
    machine.lpt1().attach(make_lpt_backend());
    for (int i = 0; i < 2; ++i) machine.com(i).connect(open_serial_line(i, settings_.com[i], glove_sim(), machine.clock()));
    // The script's first lines (a glove, a wait) begin at once.
    d.run_script(ScriptRunner::Event::time);
}

Host::~Host() { shutdown(); }

uint64_t Host::host_ns() { return monotonic_ns(); }

void Host::poll()
{
    end_if_asked();
    impl_->show_text();
    impl_->wait_sources(0, false);
}

bool Host::wait(uint64_t deadline)
{
    // Events that came in since the last look are taken before waiting.
    end_if_asked();
    impl_->show_text();
    impl_->take_input(false);
    impl_->wait_sources(deadline, true);
    end_if_asked();
    return true;
}

void Host::end_if_asked() { impl_->end_now_if_asked(); }

void Host::key_query(bool waiting)
{
    impl_->run_script(waiting ? ScriptRunner::Event::key_wait : ScriptRunner::Event::key_query);
}

void Host::key_taken() { impl_->run_script(ScriptRunner::Event::key_taken); }

void Host::mouse_read() { impl_->run_script(ScriptRunner::Event::mouse_read); }

// Frames are wanted by a window, and by the stereo composer, which keeps the
// eye pictures for snapshots even headless.
bool Host::wants_frames() const
{
    return impl_->graphics && (impl_->display || settings_.stereo != Settings::Stereo::alternate);
}

void Host::frame()
{
    Impl& d = *impl_;
    if (!d.graphics) return;
    if (d.screen.in_stereo()) {
        d.screen.retrace(d.machine.vga(), d.display.get());
        d.shown_valid = false;
        d.presented = d.display != nullptr;
        return;
    }
    if (!d.display) return;
    // Only a picture that changed is shown again: an idle program's window
    // costs next to nothing.
    Vga& vga = d.machine.vga();
    if (d.shown_valid && vga.changes() == d.shown_changes) return;
    d.shown_changes = vga.changes();
    vga.picture_into(&d.next);
    if (d.shown_valid && d.next.width == d.shown.width && d.next.height == d.shown.height &&
        d.next.pixels == d.shown.pixels && d.next.palette == d.shown.palette && d.next.graphics == d.shown.graphics)
        return;
    std::swap(d.shown, d.next);
    d.shown_valid = true;
    d.display->present(d.shown);
    d.presented = true;
}

bool Host::video_mode(bool graphics)
{
    Impl& d = *impl_;
    d.graphics = graphics;
    d.shown_valid = false;
    if (!graphics) {
        // A text mode set clears the screen; the window stays and shows it.
        if (d.text) d.text->clear();
        d.shown_text = ~0ull;
        if (!d.text) {
            d.input.reset();
            d.display.reset();
        }
        return true;
    }
    if (!d.open_display()) {
        d.graphics = false;
        return false;
    }
    return true;
}

std::optional<GloveSample> Host::script_glove() const { return impl_->glove; }

GloveSim Host::glove_sim() const
{
    GloveSim sim = impl_->glove_sim;
    sim.set_override([this] { return script_glove(); });
    return sim;
}

GloveSample Host::glove_now() const
{
    if (auto g = script_glove()) return *g;
    return impl_->glove_sim.sample(impl_->machine.clock().now());
}

std::unique_ptr<LptBackend> Host::make_lpt_backend()
{
    const std::string& what = settings_.lpt1;
    if (what == "none" || impl_->glove_sim.kind() == GloveSim::Kind::none) return std::make_unique<NoLptDevice>();
    if (what == "glove") {
        return std::make_unique<PowerGlove>(
            [this] { return glove_bytes(glove_now()); },
            [this] { return impl_->machine.clock().now(); });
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
    if (d.watchdog.joinable()) d.watchdog.join();
    d.input.reset();
    d.display.reset();
    d.glove_input.reset();
    release_console();
    if (d.terminal) Terminal::restore();
}

}  // namespace pc
