#include "pc/host/display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#ifdef DESKVR_HAVE_SDL
#include <SDL.h>
#endif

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
// Opens the display for real in a child process, which may hang on a display
// with no server behind it without holding the program: it gets
// `limit_ms` to answer.
bool display_answers(int limit_ms, std::string* why)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return true;  // cannot tell: let the window try
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return true;
    }
    if (child == 0) {
        close(report[0]);
        // What the video drivers say on the way is not the program's.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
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
        if (error.empty()) _exit(0);
        (void)!write(report[1], error.data(), error.size());
        _exit(1);
    }
    close(report[1]);
    bool answered = true;
    for (int waited = 0;; waited += 5) {
        int status = 0;
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
            char text[200] = {};
            const ssize_t n = read(report[0], text, sizeof text - 1);
            *why = "cannot be opened";
            if (n > 0) *why += std::string(" (") + text + ")";
            else if (WIFSIGNALED(status)) *why += " (the test of it ended by signal " + std::to_string(WTERMSIG(status)) + ")";
            answered = false;
            break;
        }
        if (r < 0) break;
        if (waited >= limit_ms) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            *why = "does not answer within " + std::to_string(limit_ms / 1000) + " s";
            answered = false;
            break;
        }
        const struct timespec step{0, 5'000'000};
        nanosleep(&step, nullptr);
    }
    close(report[0]);
    return answered;
}
#endif

}  // namespace

bool display_reachable(std::string* why)
{
    static int known = -1;  // asked once: the answer holds for the run
    static std::string reason;
    if (known < 0) {
        const char* name = named_display();
#ifdef DESKVR_HAVE_SDL
        if (!name) {
            reason = "no display (DISPLAY is not set)";
            known = 0;
        } else {
            std::string because;
            known = display_answers(3000, &because) ? 1 : 0;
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

#ifndef DESKVR_HAVE_SDL
std::unique_ptr<Display> open_window(int, int, std::string* error)
{
    *error = "this build has no SDL2 window: install libsdl2-dev and configure again (scripts/setup.sh build)";
    return nullptr;
}

std::unique_ptr<WindowInput> open_window_input(Display&) { return nullptr; }
#endif

}  // namespace pc
