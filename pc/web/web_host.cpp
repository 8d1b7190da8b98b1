// Where the PC meets the browser: the page's canvas is the screen, its keys
// and pointer the keyboard and mouse, a gamepad or the mouse may move the
// glove, and the one wait gives the page back to the browser until the
// deadline or the next input. Everything runs on the page's thread; a wait
// suspends the program (the rest of its stack is kept) and the browser
// resumes it.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "pc/host/captures.h"
#include "pc/host/display.h"
#include "pc/host/glove_input.h"
#include "pc/host/glove_sim.h"
#include "pc/host/kept_picture.h"
#include "pc/host/notes.h"
#include "pc/host/pointer_motion.h"
#include "pc/host/presenter.h"
#include "pc/host/requests.h"
#include "pc/host/script_driver.h"
#include "pc/host/serial_open.h"
#include "pc/host/settings.h"
#include "pc/host/text_screen.h"
#include "pc/machine.h"
#include "pc/web/rgba.h"
#include "pc/web/web_events.h"
#include "pc/web/web_serial.h"

extern "C" {
// pc/web/library_web.js
void deskvr_web_sleep(double ms);
int deskvr_web_take(int* events, int max);
void deskvr_web_present(const uint8_t* rgba, int width, int height, int left, int top, int right, int bottom,
                        int aspect_w, int aspect_h, int pointer_w);
int deskvr_web_present_due();
void deskvr_web_title(const char* title);
int deskvr_web_pad(int* state);
void deskvr_web_screenshot(const char* name);
int deskvr_web_hidden();
void deskvr_web_files_changed();
}

namespace pc {

namespace {

// The console streams, one character at a time (the page's glue hands them
// over): onto the text screen, which the canvas shows in text mode.
TextScreen* console_screen = nullptr;

// The page's monotonic clock, in ns.
uint64_t now_ns() { return static_cast<uint64_t>(emscripten_get_now() * 1e6); }

// The canvas: pictures handed to the page, which puts them on the canvas at
// once, about one a display frame. The page reads the picture where it is
// made, and takes only the part that changed: the browser then composes
// only that again. A picture made before the page wants the next one waits
// here, its changed part growing, until it does (the stereo composer
// presents at every retrace).
class CanvasDisplay : public Display {
public:
    void present(const Picture& p) override
    {
        const bool all = kept_.start(p);
        if (all) palette_rgba(p.palette, &colours_);
        send(p.width, p.height, 1, all, 4, 3, p.width,
             [&](int y, int x0, int x1) { picture_row_rgba(p, colours_, y, x0, x1, &rgba_); });
    }
    void present_rgb(const RgbPicture& p) override
    {
        const bool all = kept_.start(p);
        send(p.width, p.height, 3, all, p.aspect_w, p.aspect_h, p.pointer_width,
             [&](int y, int x0, int x1) { rgb_row_rgba(p, y, x0, x1, &rgba_); });
    }
    void set_title(const std::string& title) override { deskvr_web_title(title.c_str()); }

    // Hands the waiting picture to the page when it wants one.
    void flush()
    {
        if (!pending() || !deskvr_web_present_due()) return;
        const Pending& q = pending_;
        presented_at = now_ns();
        deskvr_web_present(rgba_.data(), q.w, q.h, q.left, q.top, q.right, q.bottom, q.aspect_w, q.aspect_h,
                           q.pointer_w);
        pending_.none_changed();
    }
    // Whether a picture waits for the page.
    bool pending() const { return pending_.bottom > pending_.top; }
    // When a picture was last handed over (host time, ns).
    uint64_t presented_at = 0;

private:
    // Makes the pixels of the rows' changed parts (`pixel` bytes each in the
    // picture) and adds the rectangle around them to the waiting picture.
    template <class Row>
    void send(int w, int h, int pixel, bool all, int aspect_w, int aspect_h, int pointer_w, Row&& row)
    {
        rgba_.resize(static_cast<size_t>(w) * h * 4);
        Pending& q = pending_;
        if (q.w != w || q.h != h) {
            q.w = w;
            q.h = h;
            q.none_changed();
        }
        q.aspect_w = aspect_w;
        q.aspect_h = aspect_h;
        q.pointer_w = pointer_w;
        for (int y = 0; y < h; ++y) {
            size_t from = 0, to = 0;
            if (!kept_.changed(y, all, &from, &to)) continue;
            const int x0 = static_cast<int>(from) / pixel, x1 = (static_cast<int>(to) + pixel - 1) / pixel;
            row(y, x0, x1);
            q.left = std::min(q.left, x0);
            q.right = std::max(q.right, x1);
            q.top = std::min(q.top, y);
            q.bottom = std::max(q.bottom, y + 1);
        }
        flush();
    }

    // The picture not yet handed over: its size and shape, and the
    // rectangle of what changed since the last one the page took.
    struct Pending {
        int w = 0, h = 0, aspect_w = 4, aspect_h = 3, pointer_w = 0;
        int left = 0, top = 0, right = 0, bottom = 0;
        void none_changed()
        {
            left = w;
            top = h;
            right = bottom = 0;
        }
    };
    KeptPicture kept_;
    std::array<uint32_t, 256> colours_{};
    std::vector<uint8_t> rgba_;
    Pending pending_;
};

// DESKVR_GLOVE=gamepad: the first pad of the Gamepad API with the standard
// layout, read at every look at the input, mapped as natively.
class WebPad : public GloveInput {
public:
    WebPad(std::shared_ptr<PadGlove> glove, Timeline& clock) : glove_(std::move(glove)), clock_(clock) {}

    void pump() override
    {
        int raw[pad_axes + pad_buttons];
        const int got = deskvr_web_pad(raw);
        if (got != have_) {
            if (got) note("a gamepad drives the glove");
            else note("DESKVR_GLOVE=gamepad: no gamepad; the glove holds still until one comes (press a button on it)");
            have_ = got;
            if (!got) glove_->mapping.reset(clock_.now());
        }
        if (!got) return;
        PadState s;
        for (int a = 0; a < pad_axes; ++a) s.axes[a] = raw[a];
        for (int b = 0; b < pad_buttons; ++b) s.buttons[b] = raw[pad_axes + b] != 0;
        glove_->mapping.set(s, clock_.now());
    }
    // The Gamepad API has no events for a stick: looked at this often.
    int poll_interval_ms() const override { return 16; }
    void graphics(bool) override {}
    bool script_pad(bool, bool, std::optional<PadControl>, int, std::string* error) override
    {
        *error = "the page's pads come from the browser (Gamepad API)";
        return false;
    }

private:
    std::shared_ptr<PadGlove> glove_;
    Timeline& clock_;
    int have_ = -1;
};

// DESKVR_GLOVE=mouse: the pointer over the canvas moves the glove; Ctrl+G
// switches it between the glove and the PC's mouse.
class WebMouseGlove : public GloveInput {
public:
    explicit WebMouseGlove(std::shared_ptr<MouseGlove> glove) : glove_(std::move(glove)) {}
    void pump() override {}
    int poll_interval_ms() const override { return 0; }
    void graphics(bool) override {}
    bool script_pad(bool, bool, std::optional<PadControl>, int, std::string* error) override
    {
        *error = "pad lines need DESKVR_GLOVE=gamepad";
        return false;
    }
    std::shared_ptr<MouseGlove> glove_;
    bool glove_mode = true;
};

class WebHost : public Platform {
public:
    explicit WebHost(Machine& machine)
        : machine_(machine), settings_(Settings::from_environment()), presenter_(machine, settings_),
          script_(machine)
    {
        // Console output goes out a character at a time: prompts without a
        // line end show at once.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        console_screen = &text_;
        presenter_.set_display(&display_);
        presenter_.set_text(&text_);
        glove_sim_ = GloveSim::from_setting(settings_.glove);
        if (glove_sim_.kind() == GloveSim::Kind::gamepad) {
            auto g = std::make_shared<PadGlove>();
            glove_sim_.set_live(g);
            glove_input_ = std::make_unique<WebPad>(g, machine.clock());
        } else if (glove_sim_.kind() == GloveSim::Kind::mouse) {
            auto g = std::make_shared<MouseGlove>();
            glove_sim_.set_live(g);
            auto m = std::make_unique<WebMouseGlove>(g);
            mouse_glove_ = m.get();
            glove_input_ = std::move(m);
        }
        script_.set_glove_input(glove_input_.get());
        if (!settings_.script.empty()) script_.load(settings_.script, [this](const std::string& p) { return snap(p); });
        // The page is someone's screen: the real pace unless the address
        // asks for the virtual one.
        machine.clock().set_pace(choose_pace(settings_, false, script_.loaded()));
        connect_ports(machine, settings_, glove());
        machine.mouse().set_present(true);
        script_.run(ScriptRunner::Event::time);
    }

    // The page's clock moves in steps of a tenth of a millisecond (where the
    // page is not cross-origin isolated), and a look at it costs more than a
    // port access: one look serves the next few that ask, never going back.
    // A wait, a wake and a frame look afresh.
    uint64_t host_ns() override
    {
        if (clock_uses_ > 0) {
            --clock_uses_;
            return clock_ns_;
        }
        clock_uses_ = clock_shared_by;
        clock_ns_ = std::max(clock_ns_, now_ns());
        return clock_ns_;
    }
    uint64_t host_ns_afresh()
    {
        clock_uses_ = 0;
        return host_ns();
    }

    void poll() override { take_input(); }

    void wait(uint64_t deadline) override
    {
        take_input();
        // An interrupt handler is called through a pointer, outside the
        // instrumented path: the program is never suspended inside one.
        if (machine_.in_handler()) return;
        if (paused_ || deskvr_web_hidden()) hold_still();
        if (input_came_) {
            input_came_ = false;
            return;
        }
        uint64_t until = deadline;
        const uint64_t now = host_ns_afresh();
        if (glove_input_ && glove_input_->poll_interval_ms() > 0)
            until = std::min(until, now + static_cast<uint64_t>(glove_input_->poll_interval_ms()) * 1'000'000);
        // A picture that waits for the page's next display frame is handed
        // over after the shortest wait.
        if (display_.pending()) until = std::min(until, now + 1'000'000);
        double ms = until == never ? -1.0 : until > now ? static_cast<double>(until - now) / 1e6 : 0.0;
        // A page that showed nothing new and heard no input for a while
        // wakes less often; input still ends the wait at once, and the
        // first picture or input after it brings the short waits back.
        if (ms > 0 && ms < quiet_wait_ms && quiet(now)) ms = quiet_wait_ms;
        deskvr_web_sleep(ms);
        last_yield_ = host_ns_afresh();
        take_input();
        input_came_ = false;
    }

    void key_query(bool waiting) override
    {
        script_.run(waiting ? ScriptRunner::Event::key_wait : ScriptRunner::Event::key_query);
        // A program that only asks and never waits (the virtual pace, or a
        // host too slow for the real one) still gives the page its frames
        // and input: every 16 ms of host time.
        if (!machine_.in_handler() && host_ns() - last_yield_ >= 16'000'000) {
            deskvr_web_sleep(0);
            last_yield_ = host_ns_afresh();
            take_input();
        }
    }
    void key_taken() override { script_.run(ScriptRunner::Event::key_taken); }
    void mouse_read() override { script_.run(ScriptRunner::Event::mouse_read); }

    bool video_mode(bool graphics) override
    {
        presenter_.video_mode(graphics);
        return true;
    }
    bool wants_frames() const override { return presenter_.wants_frames(); }
    // A picture is made for the page when it wants one, about one a
    // display frame: the retraces between would be drawn over unseen. The
    // stereo composer sees every retrace, to tell the eyes apart; its
    // picture waits for the page's next frame.
    void frame() override
    {
        // The machine takes the time a frame took from both sides of it.
        clock_uses_ = 0;
        if (presenter_.in_stereo()) {
            presenter_.frame();
            display_.flush();
        } else if (deskvr_web_present_due()) {
            presenter_.frame();
        }
        clock_uses_ = 0;
    }

    void shutdown() override
    {
        if (down_) return;
        down_ = true;
        std::fflush(stdout);
        std::fflush(stderr);
        deskvr_web_files_changed();
    }

private:
    bool snap(const std::string& path)
    {
        const bool ok = presenter_.snap(path);
        deskvr_web_files_changed();
        return ok;
    }

    void take_input()
    {
        presenter_.present_text();
        display_.flush();
        if (glove_input_) glove_input_->pump();
        web_serial_take();
        int ev[web_event_words * 32];
        for (;;) {
            const int n = deskvr_web_take(ev, 32);
            for (int i = 0; i < n; ++i) event(&ev[i * web_event_words]);
            if (n < 32) break;
        }
    }

    // Whether nothing was presented and no input came for quiet_after_ns,
    // no picture waits and no glove source wants to be looked at often.
    bool quiet(uint64_t now) const
    {
        if (display_.pending() || (glove_input_ && glove_input_->poll_interval_ms() > 0)) return false;
        const uint64_t last = std::max(display_.presented_at, last_input_);
        return now - last >= quiet_after_ns;
    }

    void event(const int* e)
    {
        input_came_ = true;
        last_input_ = host_ns();
        Keyboard& kb = machine_.keyboard();
        Mouse& mouse = machine_.mouse();
        switch (static_cast<WebEvent>(e[0])) {
        case WebEvent::key: {
            const uint8_t mods = static_cast<uint8_t>(e[2]);
            kb.set_held(mods);
            if (mouse_glove_ && e[1] == 'g' && (mods & shift_ctrl) && !(mods & (shift_alt | shift_left | shift_right))) {
                mouse_glove_->glove_mode = !mouse_glove_->glove_mode;
                mouse_glove_->glove_->mapping.buttons(0);
                display_.set_title(mouse_glove_->glove_mode ? "the mouse moves the glove (Ctrl+G: PC mouse)"
                                                            : "the mouse is the PC's (Ctrl+G: glove)");
                break;
            }
            if (e[3] > 0) {
                if (const char* name = web_key_name(e[3])) kb.push(named_key_code(name, mods), mods);
            } else if (e[1] >= 0x20 && e[1] < 0x7F) {
                // Ctrl and Alt combinations are the key itself; plain
                // characters come as typed.
                const uint8_t with = mods & (shift_ctrl | shift_alt);
                kb.push(char_key_code(static_cast<char>(e[1]), with), mods);
            }
            break;
        }
        case WebEvent::modifiers: kb.set_held(static_cast<uint8_t>(e[2])); break;
        case WebEvent::pointer: {
            // Picture pixels of the mode, and the picture's size in them.
            const int x = e[1], y = e[2], w = std::max(1, e[3]), h = std::max(1, e[4]);
            // The first place the page reports counts no motion; with the
            // glove on the mouse the PC's pointer still stands where the
            // host's pointer is, but counts none either.
            const PointerMotion::Step step = pointer_motion_.moved_to(x, y);
            if (mouse_glove_ && mouse_glove_->glove_mode)
                mouse_glove_->glove_->mapping.move(static_cast<double>(x) / std::max(1, w - 1),
                                                   static_cast<double>(y) / std::max(1, h - 1));
            else
                mouse.add_motion(step.dx, step.dy);
            mouse.set_position(x, y);
            break;
        }
        case WebEvent::buttons:
            if (mouse_glove_ && mouse_glove_->glove_mode) mouse_glove_->glove_->mapping.buttons(e[1]);
            else mouse.set_buttons(e[1]);
            break;
        case WebEvent::wheel:
            if (mouse_glove_ && mouse_glove_->glove_mode) mouse_glove_->glove_->mapping.wheel(e[1], e[2] != 0);
            break;
        case WebEvent::screenshot: screenshot(); break;
        case WebEvent::pause: paused_ = !paused_; break;
        case WebEvent::serial: break;  // the line takes its bytes in web_serial_take()
        case WebEvent::nothing: input_came_ = false; break;
        }
    }

    // F12 or the page's button: the picture as shown into a new PNG in the
    // program's folder (or DESKVR_CAPTURES), offered as a download too.
    void screenshot()
    {
        std::string error;
        const std::string folder = settings_.captures.empty() ? "." : settings_.captures;
        const std::string path = next_capture_name(folder, program_name(), "png", &error);
        if (!path.empty() && presenter_.screenshot(path, &error)) {
            note("screenshot %s", path.c_str());
            deskvr_web_files_changed();
            deskvr_web_screenshot(path.c_str());
            return;
        }
        note("screenshot: %s", error.c_str());
    }

    static std::string program_name()
    {
        const char* p = std::getenv("DESKVR_PROGRAM");
        return p && *p ? p : "deskvr";
    }

    // Pause, or a hidden page: the PC stands still, its clock included,
    // and the frames it did not draw meanwhile are not made up for.
    void hold_still()
    {
        const uint64_t start = host_ns_afresh();
        if (paused_) display_.set_title(window_title(program_name(), true));
        while (paused_ || deskvr_web_hidden()) {
            deskvr_web_sleep(-1);
            int ev[web_event_words * 32];
            const int n = deskvr_web_take(ev, 32);
            for (int i = 0; i < n; ++i) {
                const int* e = &ev[i * web_event_words];
                const auto kind = static_cast<WebEvent>(e[0]);
                if (kind == WebEvent::pause) paused_ = !paused_;
                else if (kind == WebEvent::screenshot) screenshot();
                else if (kind != WebEvent::nothing) event(e);
            }
        }
        display_.set_title(window_title(program_name(), false));
        machine_.clock_stopped(host_ns_afresh() - start);
    }

    GloveSim glove() const
    {
        GloveSim sim = glove_sim_;
        sim.set_override([this] { return script_.glove(); });
        return sim;
    }

    Machine& machine_;
    Settings settings_;
    CanvasDisplay display_;
    TextScreen text_;
    Presenter presenter_;
    ScriptDriver script_;
    GloveSim glove_sim_;
    std::unique_ptr<GloveInput> glove_input_;
    WebMouseGlove* mouse_glove_ = nullptr;
    bool input_came_ = false;
    bool paused_ = false;
    bool down_ = false;
    PointerMotion pointer_motion_;
    uint64_t last_yield_ = 0;
    uint64_t last_input_ = 0;
    // The page's clock as last looked at, and how many more may take it.
    uint64_t clock_ns_ = 0;
    int clock_uses_ = 0;
    static constexpr int clock_shared_by = 7;
    // A quiet page wakes five times a second (each wake runs the program's
    // idle loop once, about a millisecond in the page); input ends a wait at
    // once, and the clock makes the time up at the next waits, with every
    // byte the lines received meanwhile.
    static constexpr uint64_t quiet_after_ns = 500'000'000;
    static constexpr double quiet_wait_ms = 200.0;
};

}  // namespace

std::unique_ptr<Platform> make_platform(Machine& machine) { return std::make_unique<WebHost>(machine); }

std::string platform_help()
{
    return "Settings of the PC the program runs on: in the page's address, each under its name in lower case\n"
           "(index.html?program=demo&args=-i+village.fig&glove=mouse&stereo=sbs):\n" +
           settings_help() +
           "In the page: F12 or the Screenshot button saves the picture into the program's folder and offers\n"
           "it as a download, Pause or its button stops the PC and goes on, Ctrl+G gives the mouse back from\n"
           "the mouse glove (and takes it again); a hidden page stops the PC.\n";
}

// The page's address holds the settings: the programs' command lines
// carry no switches of the platform's.
void platform_switches(int&, char**) {}

}  // namespace pc

// The PC's clock in milliseconds, for the page's tests (Module.deskvr.pcMs).
extern "C" EMSCRIPTEN_KEEPALIVE double deskvr_web_pc_ms()
{
    return static_cast<double>(pc::Machine::get().clock().now()) / 1e6;
}

// The page's glue hands over each character the program writes.
extern "C" EMSCRIPTEN_KEEPALIVE void deskvr_web_console(int c)
{
    if (!pc::console_screen) return;
    const char ch = static_cast<char>(c);
    pc::console_screen->write(&ch, 1);
}
