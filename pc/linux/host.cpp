#include "pc/linux/host.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/host/captures.h"
#include "pc/host/glove_input.h"
#include "pc/host/glove_sim.h"
#include "pc/host/notes.h"
#include "pc/host/presenter.h"
#include "pc/host/requests.h"
#include "pc/host/search_path.h"
#include "pc/host/script_driver.h"
#include "pc/host/serial_open.h"
#include "pc/host/text_screen.h"
#include "pc/host/window_notes.h"
#include "pc/linux/config.h"
#include "pc/linux/console_capture.h"
#include "pc/linux/display.h"
#include "pc/linux/pictures.h"
#include "pc/linux/serial_fd.h"
#include "pc/linux/signals.h"
#include "pc/linux/terminal.h"
#include "pc/linux/wait_set.h"
#include "pc/linux/watchdog.h"
#include "pc/machine.h"

namespace pc {

struct Host::Impl {
    Machine& machine;
    const Settings& settings;
    const std::string program = program_invocation_short_name;
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<Display> display;
    std::unique_ptr<WindowInput> input;
    Presenter presenter;
    ScriptDriver script;
    CloseRequests closes;
    WindowNotes notes;
    std::string note_shown;
    bool paused = false;
    bool noted_headless = false;
    // The text screen, filled by the console output while a window may show
    // it; never freed, as output may come until the process ends.
    TextScreen* text = nullptr;

    GloveSim glove_sim;  // DESKVR_GLOVE, with the script's glove lines over it
    std::unique_ptr<GloveInput> glove_input;  // a pad or the mouse moving the glove

    std::unique_ptr<Watchdog> watchdog;
    bool down = false;

    uint64_t last_pump = 0;
    bool presented = false;
    bool said_dropping = false;  // the recording's encoder fell behind, and that was said
    bool said_colours = false;   // the stereo GIF's colours are approximate, and that was said
    int end_fd = -1;  // readable when an ending signal came
    WaitSet waits;
    std::vector<FdLine*> fd_lines;
    std::vector<int> line_at;  // each line's place in the wait set, kept between waits
    SerialLine* line_seen[2] = {nullptr, nullptr};  // each port's line when last asked
    FdLine* line_fd[2] = {nullptr, nullptr};         // the same, when it ends in a descriptor

    Impl(Machine& m, const Settings& s) : machine(m), settings(s), presenter(m, s), script(m) {}

    // Everything the host's sources have, without waiting. The window
    // system is asked when its descriptor said so (`window_ready`), after a
    // picture was presented (its replies may bring events along), and at
    // least every poll interval.
    void take_input(bool window_ready)
    {
        if (terminal) terminal->poll(machine.keyboard());
        if (glove_input) glove_input->pump();
        if (input) pump_window(window_ready);
        show_note();
    }

    // The window's events; the clock is read only when nothing else says to
    // look.
    void pump_window(bool window_ready)
    {
        const bool look = window_ready || presented || input->event_fd() < 0;
        const uint64_t now = look ? 0 : monotonic_ns();
        if (!look && now - last_pump < static_cast<uint64_t>(input->poll_interval_ms()) * 1'000'000) return;
        presented = false;
        last_pump = look ? monotonic_ns() : now;
        const WindowRequests r = input->pump(machine.keyboard(), machine.mouse(), machine.game_port());
        for (int i = 0; i < r.closes; ++i) window_closed(last_pump);
        if (r.snapshot) screenshot();
        if (r.record) toggle_recording();
        if (r.mouse_mode) mouse_changed_hands();
        if (r.pauses % 2) hold_still();
    }

    // The window's note, when what it says changed.
    void show_note()
    {
        if (!display) return;
        const std::string text = notes.text(monotonic_ns());
        if (text == note_shown) return;
        note_shown = text;
        display->set_note(text);
    }

    void retitle()
    {
        if (display) display->set_title(window_title(program, paused, glove_input ? glove_input->mouse_owner() : nullptr));
    }

    // Ctrl+G: the title and a note say who has the mouse now.
    void mouse_changed_hands()
    {
        retitle();
        if (glove_input && glove_input->mouse_owner()) {
            // Short enough for the smallest window: the words before the hotkey's.
            std::string owner = glove_input->mouse_owner();
            owner = owner.substr(0, owner.find(" ("));
            owner[0] = static_cast<char>(owner[0] - 'a' + 'A');
            notes.say(owner, monotonic_ns());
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
        if (!presenter.text_pending()) return;
        open_display();
        if (presenter.present_text()) presented = true;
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
        auto say = [this](const std::string& line) {
            if (!noted_headless) note("%s", line.c_str());
            noted_headless = true;
        };
        if (settings.video == Settings::Video::automatic && !reachable) {
            say(error + "; running headless");
            return true;
        }
        if (reachable) display = open_window(settings.scale, static_cast<int>(settings.filter), settings.window, &error);
        if (display) {
            retitle();
            input = open_window_input(*display);
            presenter.set_display(display.get());
            machine.mouse().set_present(true);
            if (glove_input) glove_input->graphics(true);
            return true;
        }
        if (settings.video == Settings::Video::window) {
            say("DESKVR_VIDEO=window: cannot open a window: " + error);
            return false;
        }
        say("cannot open a window (" + error + "); running headless");
        return true;
    }

    void close_display()
    {
        // The window's size, place and full screen, for the next start.
        if (display) {
            const Settings::Window place = window_place(*display);
            const std::string path = settings_file_path(host_switches());
            // Written only when it changed; a scripted run is a replay, not
            // a person's session, and leaves it alone.
            if (!path.empty() && !script.loaded()) remember_window(path, place);
        }
        presenter.set_display(nullptr);
        input.reset();
        display.reset();
    }

    // A new name in the capture folder; empty with the reason said.
    std::string capture_name(const char* ext, const char* what)
    {
        std::string error;
        const std::string path = next_capture_name(capture_folder(settings, pictures_folder()), program, ext, &error);
        if (path.empty()) failed(what, error);
        return path;
    }

    void failed(const char* what, const std::string& error)
    {
        note("%s: %s", what, error.c_str());
        notes.say(std::string(what) + " failed: " + error, monotonic_ns());
        show_note();
    }

    static std::string file_name(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // The host's own work on a capture (a file made, written or ended) is
    // not the PC's time: its clock stands still meanwhile, as in a pause,
    // so that the program's next frames do not jump by it.
    struct ClockStands {
        Machine& machine;
        uint64_t start = monotonic_ns();
        ~ClockStands() { machine.clock_stopped(monotonic_ns() - start); }
    };

    // The screenshot key: the picture as shown (or the PC's page) into a new
    // PNG in the capture folder.
    void screenshot()
    {
        const std::string path = capture_name("png", "screenshot");
        if (path.empty()) return;
        std::string error;
        const FileSizeErrors size_errors;
        const ClockStands stands{machine};
        if (!presenter.screenshot(path, &error)) return failed("screenshot", error);
        note("screenshot %s", path.c_str());
        notes.say("Saved " + file_name(path), monotonic_ns());
        show_note();
    }

    // The recording key: starts a recording into the capture folder, or
    // ends the one going on.
    void toggle_recording()
    {
        if (presenter.recording()) return stop_recording();
        static const char* const extensions[] = {"gif", "mp4", "webm"};
        const std::string path = capture_name(extensions[static_cast<int>(settings.record)], "recording");
        if (!path.empty()) start_recording(path);
    }

    // A recording into `path`, its kind by the extension (.gif, .mp4, .webm).
    void start_recording(const std::string& path)
    {
        if (presenter.recording()) stop_recording();
        const ClockStands stands{machine};
        std::string error;
        std::unique_ptr<RecordingSink> sink;
        if (ends_with_word(path, ".gif")) {
            sink = open_gif_recording(path, &error);
        } else {
            const Settings::Record kind = ends_with_word(path, ".webm") ? Settings::Record::webm : Settings::Record::mp4;
            RgbPicture now;
            presenter.shown(&now);
            // 960 pixels wide at the picture's shape (4:3, or 8:3 side by side).
            const int w = 960, h = now.aspect_w > 0 ? w * now.aspect_h / now.aspect_w : 720;
            // In virtual pace every frame is kept: the program waits for the encoder.
            sink = open_video_recording(path, kind, w, h, settings.filter,
                                        machine.clock().pace() == Timeline::Pace::virtual_time, &error);
        }
        if (!sink) return failed("recording", path + ": " + error);
        presenter.start_recording(std::make_unique<Recorder>(std::move(sink), path, machine.clock().now()));
        said_dropping = said_colours = false;
        note("recording %s", path.c_str());
        notes.set_recording("Recording " + file_name(path) + " (F11)");
        show_note();
    }

    // The encoder left out a frame: said once on the terminal, and in the
    // window's recording note for as long as the recording lasts.
    void say_dropping()
    {
        said_dropping = true;
        const std::string& path = presenter.recording()->path();
        note("recording %s: the encoder cannot keep up; frames are left out", path.c_str());
        notes.set_recording("Recording " + file_name(path) + " (F11): the encoder cannot keep up, frames left out");
        show_note();
    }

    // The stereo picture has more colours than a GIF: said once.
    void say_colours()
    {
        said_colours = true;
        note("recording %s: the stereo picture has more than 256 colours; the GIF shows the nearest of a fixed "
             "palette of 252",
             presenter.recording()->path().c_str());
        notes.say("GIF: stereo colours from a fixed palette", monotonic_ns());
        show_note();
    }

    void stop_recording()
    {
        Recorder* r = presenter.recording();
        if (!r) return;
        const std::string path = r->path();
        const double seconds = static_cast<double>(r->elapsed_ns(machine.clock().now())) / 1e9;
        std::string error;
        const FileSizeErrors size_errors;
        const ClockStands stands{machine};
        const EndingWork finishing;  // an ending program waits for the file
        RecordingCounts n;
        const bool ok = presenter.stop_recording(&error, &n);
        notes.set_recording("");
        if (!ok) return failed("recording", path + ": " + error);
        char colours[80] = "";
        if (n.approximated) std::snprintf(colours, sizeof colours, "; %d in the fixed palette", n.approximated);
        if (n.dropped)
            note("recorded %s (%.1f s, %d of %d frames: the encoder could not keep up%s)", path.c_str(), seconds,
                 n.frames - n.dropped, n.frames, colours);
        else
            note("recorded %s (%.1f s, %d frames%s)", path.c_str(), seconds, n.frames, colours);
        notes.say("Saved " + file_name(path), monotonic_ns());
        show_note();
    }

    bool snap(const std::string& path)
    {
        const FileSizeErrors size_errors;  // a file-size limit fails the snap, not the program
        return presenter.snap(path);
    }

    // The pause key: the PC stands still, its clock included, until the key
    // comes again (or the window is closed, or the program is ended). Keys
    // typed meanwhile wait in the keyboard.
    void hold_still()
    {
        const uint64_t start = monotonic_ns();
        paused = true;
        retitle();
        notes.set_paused(true);
        show_note();
        WaitSet pause_waits;
        while (paused) {
            pause_waits.clear();
            pause_waits.add(input->event_fd());
            pause_waits.add(end_fd);
            pause_waits.wait(monotonic_ns() + (input->event_fd() >= 0 ? 100 : 10) * 1'000'000ull);
            end_now_if_asked();
            const WindowRequests r = input->pump(machine.keyboard(), machine.mouse(), machine.game_port());
            if (r.snapshot) screenshot();
            if (r.mouse_mode) mouse_changed_hands();
            if (r.pauses % 2 || r.closes) paused = false;
            for (int i = 0; i < r.closes; ++i) window_closed(monotonic_ns());
            show_note();
        }
        machine.clock_stopped(monotonic_ns() - start);
        notes.set_paused(false);
        retitle();
        show_note();
    }

    // The serial lines that end in a host descriptor and take input now.
    // The lines to wait on; a line that went away is first tried again when
    // its time for that came, and its next try bounds the wait. What each
    // port's line is, is asked again only when the line changed, and the
    // clock is read only when a line ends in a descriptor.
    void gather_lines()
    {
        fd_lines.clear();
        next_line_retry = ~0ull;
        uint64_t now = 0;
        for (int i = 0; i < 2; ++i) {
            SerialLine* seen = machine.com(i).line();
            if (seen != line_seen[i]) {
                line_seen[i] = seen;
                line_fd[i] = dynamic_cast<FdLine*>(seen);
            }
            FdLine* line = line_fd[i];
            if (!line) continue;
            if (!now) now = monotonic_ns();
            line->retry(now);
            next_line_retry = std::min(next_line_retry, line->retry_at());
            if (line->wants_input()) fd_lines.push_back(line);
        }
    }
    uint64_t next_line_retry = ~0ull;

    // Waits for the host's sources until `deadline` (host time, ~0: none);
    // `block` false only looks.
    void wait_sources(uint64_t deadline, bool block)
    {
        gather_lines();
        if (!block && fd_lines.empty() && !(terminal && terminal->fd() >= 0) && !(input && input->event_fd() >= 0)) {
            // Nothing but the ending signal's pipe: a look would find nothing
            // the signal handler does not also flag.
            take_input(false);
            return;
        }
        waits.clear();
        waits.add(terminal ? terminal->fd() : -1);  // read by take_input whenever the wait ends
        const int window_at = waits.add(input ? input->event_fd() : -1);
        line_at.clear();
        for (FdLine* l : fd_lines) line_at.push_back(waits.add(l->fd()));
        const int end_at = waits.add(end_fd);

        bool ok;
        if (block) {
            uint64_t until = std::min(deadline, next_line_retry);
            if (terminal) until = std::min(until, terminal->deadline());
            const uint64_t now = monotonic_ns();
            if (input) until = std::min(until, now + static_cast<uint64_t>(input->poll_interval_ms()) * 1'000'000);
            if (glove_input && glove_input->poll_interval_ms() > 0)
                until = std::min(until, now + static_cast<uint64_t>(glove_input->poll_interval_ms()) * 1'000'000);
            ok = waits.wait(until);
            if (!ok && waits.empty()) return;  // only a signal could end it
        } else {
            ok = waits.look();
        }
        if (!ok) return;
        if (waits.ready(end_at)) {
            char bytes[16];
            while (read(end_fd, bytes, sizeof bytes) > 0) {
            }
            end_now_if_asked();
        }
        // The lines first: a byte that arrived is on its wire before the
        // program hears of a key pressed at the same time.
        for (size_t i = 0; i < fd_lines.size(); ++i)
            if (waits.ready(line_at[i])) fd_lines[i]->read_input();
        take_input(waits.ready(window_at));
    }

    // Closing the window types Esc; a second close soon after ends the program.
    void window_closed(uint64_t now)
    {
        const bool text_mode = !presenter.graphics();
        if (!closes.close(now, machine.keyboard(), text_mode)) return;
        note(text_mode ? "window closed; ending the program" : "window closed again; ending the program");
        std::exit(0);
    }

    bool headless() const
    {
        return settings.video == Settings::Video::headless ||
               (settings.video == Settings::Video::automatic && !display_reachable());
    }
};

Host::Host(Machine& machine) : settings_(load_settings(host_switches())), impl_(new Impl(machine, settings_))
{
    Impl& d = *impl_;
    // The files the program opens by name are looked for beyond the
    // current folder too.
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? static_cast<size_t>(n) : 0);
    set_search_folders(world_folders(settings_.worlds, exe, DESKVR_BUILD_DIR, DESKVR_SOURCE_DIR));
    install_signal_handlers();
    d.end_fd = catch_end_signals();
    d.terminal = std::make_unique<Terminal>();
    d.glove_sim = GloveSim::from_setting(settings_.glove);
    d.glove_input = GloveInput::open(d.glove_sim, machine.clock());
    d.glove_sim.set_override([&d] { return d.script.glove(); });
    d.script.set_glove_input(d.glove_input.get());
    if (!settings_.script.empty())
        d.script.load(settings_.script, [&d](const std::string& p) { return d.snap(p); },
                      [&d](const std::string& p) {
                          if (p == "stop") d.stop_recording();
                          else d.start_recording(p);
                      });
    if (settings_.timeout_s > 0) d.watchdog = std::make_unique<Watchdog>(settings_.timeout_s);
    // A window may show text mode: the console output goes onto the text
    // screen too.
    if (settings_.video == Settings::Video::window ||
        (settings_.video == Settings::Video::automatic && display_reachable())) {
        d.text = new TextScreen();
        d.presenter.set_text(d.text);
        capture_console(d.text);
    }
    const Timeline::Pace pace = choose_pace(settings_, d.headless(), d.script.loaded());
    d.script.set_paced_for_script(pace == Timeline::Pace::virtual_time &&
                                  settings_.clock == Settings::Clock::automatic);
    machine.clock().set_pace(pace);
    // What hangs off the ports.
    connect_ports(machine, settings_, d.glove_sim);
    // The script's first lines (a glove, a wait) begin at once.
    d.script.run(ScriptRunner::Event::time);
}

Host::~Host() { shutdown(); }

uint64_t Host::host_ns() { return monotonic_ns(); }

void Host::poll()
{
    end_if_asked();
    impl_->show_text();
    impl_->wait_sources(0, false);
}

void Host::wait(uint64_t deadline)
{
    // Events that came in since the last look are taken before waiting.
    end_if_asked();
    impl_->show_text();
    impl_->take_input(false);
    impl_->wait_sources(deadline, true);
    end_if_asked();
}

void Host::end_if_asked() { impl_->end_now_if_asked(); }

void Host::key_query(bool waiting)
{
    impl_->script.run(waiting ? ScriptRunner::Event::key_wait : ScriptRunner::Event::key_query);
}

void Host::key_taken() { impl_->script.run(ScriptRunner::Event::key_taken); }

void Host::mouse_read() { impl_->script.run(ScriptRunner::Event::mouse_read); }

bool Host::wants_frames() const { return impl_->presenter.wants_frames(); }

void Host::frame()
{
    Impl& d = *impl_;
    if (d.presenter.frame()) d.presented = true;
    Recorder* r = d.presenter.recording();
    if (!r) return;
    if (!r->failed().empty()) return d.stop_recording();
    if (!d.said_dropping && r->dropped() > 0) d.say_dropping();
    if (!d.said_colours && r->approximated() > 0) d.say_colours();
}

bool Host::video_mode(bool graphics)
{
    Impl& d = *impl_;
    d.presenter.video_mode(graphics);
    if (!graphics) {
        // A text mode set clears the screen; the window stays and shows it.
        if (!d.text) d.close_display();
        return true;
    }
    if (!d.open_display()) {
        d.presenter.graphics_failed();
        return false;
    }
    return true;
}

void Host::shutdown()
{
    Impl& d = *impl_;
    if (d.down) return;
    d.down = true;
    d.stop_recording();
    d.watchdog.reset();
    d.close_display();
    d.glove_input.reset();
    d.script.set_glove_input(nullptr);
    release_console();
    if (d.terminal) Terminal::restore();
}

}  // namespace pc
