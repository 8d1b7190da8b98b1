// Runs a command (a key sent with xdotool) and tells how long an X window
// then takes to show something else: the milliseconds from the command's
// end to the first changed picture, on standard output. Usage: xshows
// WINDOW-ID LIMIT-MS COMMAND. Exit status 0 when the window changed within
// the limit, 1 when it did not, 2 on bad use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The window's picture now, row by row; empty when it cannot be read.
std::vector<unsigned long> picture(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return {};
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return {};
    std::vector<unsigned long> pixels;
    pixels.reserve(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: xshows WINDOW-ID LIMIT-MS COMMAND\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xshows: cannot open the display\n");
        return 2;
    }
    const Window w = std::strtoul(argv[1], nullptr, 0);
    const long limit_ms = std::strtol(argv[2], nullptr, 10);
    const std::vector<unsigned long> before = picture(d, w);
    if (before.empty()) {
        std::fprintf(stderr, "xshows: window %s cannot be read\n", argv[1]);
        return 2;
    }
    if (std::system(argv[3]) != 0) {
        std::fprintf(stderr, "xshows: %s failed\n", argv[3]);
        return 2;
    }
    const auto sent = std::chrono::steady_clock::now();
    for (;;) {
        const std::vector<unsigned long> now = picture(d, w);
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        const bool changed = !now.empty() && now != before;
        if (changed || ms > limit_ms) {
            std::printf("%.1f\n", ms);
            std::fflush(stdout);
            XCloseDisplay(d);
            return changed ? 0 : 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
