#include "pc/linux/display.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef DESKVR_HAVE_SDL
#include <SDL.h>
#endif

#include "pc/linux/wait_set.h"

namespace pc {

namespace {

// The variables that name a display for SDL.
const char* named_display()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* v = std::getenv(name);
        if (v && *v) return name;
    }
    return nullptr;
}

#ifdef DESKVR_HAVE_SDL
// The variable that makes a started copy of the program the display probe,
// and the descriptor the probe reports on.
constexpr const char* probe_variable = "DESKVR_DISPLAY_PROBE";
constexpr int probe_report_fd = 3;

// What the probe reports, one byte at a time as it gets there: it has
// started; then the display answered, or it could not be opened (the reason
// follows); then whether its OpenGL is drawn by the processor.
constexpr char probe_started = 'S', probe_answered = 'A', probe_failed = 'F', probe_software_gl = 'G',
               probe_hardware_gl = 'H';

// How long each step may take. Only the display's answer has the short
// limit: the probe's own start (an instrumented build on a busy machine) and
// a software OpenGL's start (a thread per core, a compiler) are no sign of a
// display that does not answer, and take seconds under load.
constexpr int start_limit_ms = 30'000;
constexpr int gl_limit_ms = 20'000;

void probe_says(char what) { (void)!write(probe_report_fd, &what, 1); }

// Whether a renderer on a window of the display would draw through an
// OpenGL that runs on the processor (a virtual machine, a remote desktop, a
// virtual X server).
bool gl_in_software()
{
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!window) return false;
    bool software = false;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && std::strncmp(info.name, "opengl", 6) == 0) {
        using GetString = const unsigned char* (*)(unsigned);
        auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned gl_renderer = 0x1F01;
        const char* name = get_string ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
        for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software"})
            if (name && std::strstr(name, soft)) software = true;
    }
    return software;  // the process ends: nothing to release
}

// The probe: opens the display for real and reports, on the descriptor, why
// it could not, or whether its OpenGL is drawn in software; nothing else of
// the program runs. OpenGL is tried here, in a process of its own, as a
// software OpenGL leaves its worker threads in the process for good.
[[noreturn]] void run_display_probe()
{
    probe_says(probe_started);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string error;
    // A server that refuses a connection now and then (a busy machine)
    // gets two more tries, a tenth of a second apart.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            const struct timespec pause{0, 100'000'000};
            nanosleep(&pause, nullptr);
        }
        error.clear();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            continue;
        }
        // Unless a driver was chosen, SDL falls back to drawing nowhere
        // (offscreen) when the named display does not answer.
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        const char* driver = SDL_GetCurrentVideoDriver();
        if (chosen && *chosen) break;
        if (driver && (!std::strcmp(driver, "x11") || !std::strcmp(driver, "wayland"))) break;
        error = "no X or Wayland server answers";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (error.empty()) {
        probe_says(probe_answered);
        const char* chosen = std::getenv("SDL_RENDER_DRIVER");
        probe_says(!(chosen && *chosen) && gl_in_software() ? probe_software_gl : probe_hardware_gl);
        _exit(0);
    }
    probe_says(probe_failed);
    (void)!write(probe_report_fd, error.data(), error.size());
    _exit(1);
}

// A copy of the program started as the probe becomes it before anything of
// the program runs.
[[gnu::constructor(101)]] void become_display_probe()
{
    const char* v = std::getenv(probe_variable);
    if (v && !std::strcmp(v, "1")) run_display_probe();
}

// Opens the display for real in a fresh copy of the program, which may hang
// on a display with no server behind it without holding the program: from
// its start it gets `limit_ms` to say the display answered. A fresh process
// rather than a fork: a forked child of a program with threads may find a
// lock (the allocator's) held for ever by a thread it does not have.
bool display_answers(int limit_ms, std::string* why, bool* software_gl)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return true;  // cannot tell: let the window try
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What the video drivers say on the way is not the program's.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], probe_report_fd);
    const std::string setting = std::string(probe_variable) + "=";
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, setting.c_str(), setting.size()) != 0) env_strings.emplace_back(*e);
    env_strings.push_back(setting + "1");
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        return true;  // cannot tell: let the window try
    }
    // What the probe reported so far: its start, then the display's answer
    // or failure (and the reason), then what its OpenGL is.
    std::string said;
    auto now_ms = [] { return static_cast<int64_t>(monotonic_ns() / 1'000'000); };
    int64_t step_since = now_ms();  // when the probe got to its present step
    bool answered = true;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(child, &status, WNOHANG);
        const size_t before = said.size();
        char buf[256];
        for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
        if (said.size() != before) step_since = now_ms();
        const bool started = !said.empty(), display_said = said.size() > 1;
        const bool display_answered = display_said && said[1] == probe_answered;
        if (r == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                *software_gl = display_answered && said.size() > 2 && said[2] == probe_software_gl;
                break;
            }
            *why = "cannot be opened";
            if (display_said && said[1] == probe_failed && said.size() > 2)
                *why += " (" + said.substr(2) + ")";
            else if (WIFSIGNALED(status))
                *why += " (the test of it ended by signal " + std::to_string(WTERMSIG(status)) + ")";
            answered = false;
            break;
        }
        if (r < 0) break;
        const int limit = display_answered ? gl_limit_ms : started ? limit_ms : start_limit_ms;
        if (now_ms() - step_since >= limit) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            if (display_answered) {
                *software_gl = true;  // OpenGL did not come up in time: the window draws without it
            } else if (started) {
                *why = "does not answer within " + std::to_string(limit_ms / 1000) + " s";
                answered = false;
            }
            break;  // a probe that never started cannot tell: let the window try
        }
        const struct timespec step{0, 5'000'000};
        nanosleep(&step, nullptr);
    }
    close(report[0]);
    return answered;
}
#endif

}  // namespace

namespace {
int known_display = -1;  // asked once: the answer holds for the run
bool known_software_gl = false;
}  // namespace

bool display_reachable(std::string* why)
{
    int& known = known_display;
    static std::string reason;
    if (known < 0) {
        const char* name = named_display();
#ifdef DESKVR_HAVE_SDL
        if (!name) {
            reason = "no display (DISPLAY is not set)";
            known = 0;
        } else {
            std::string because;
            known = display_answers(3000, &because, &known_software_gl) ? 1 : 0;
            if (!known) reason = std::string(name) + "='" + std::getenv(name) + "' " + because;
        }
#else
        reason = name ? "this build has no SDL2 window: install libsdl2-dev and configure again "
                        "(scripts/setup.sh build)"
                      : "no display (DISPLAY is not set)";
        known = 0;
#endif
    }
    if (why) *why = reason;
    return known == 1;
}

bool display_gl_in_software()
{
    display_reachable();
    return known_software_gl;
}

#ifndef DESKVR_HAVE_SDL
std::unique_ptr<Display> open_window(int, int, const Settings::Window&, std::string* error)
{
    *error = "this build has no SDL2 window: install libsdl2-dev and configure again (scripts/setup.sh build)";
    return nullptr;
}

std::unique_ptr<WindowInput> open_window_input(Display&) { return nullptr; }

Settings::Window window_place(const Display&) { return {}; }
#endif

}  // namespace pc
