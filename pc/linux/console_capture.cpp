/*
 * stdout and stderr are swapped for glibc cookie streams whose writer sends the bytes to the old
 * descriptor and then to the screen. The plain streams are kept aside, and plain_out doubles as
 * the sign that a capture is on. Output written straight to a descriptor does not reach the
 * screen.
 */
#include "pc/linux/console_capture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/host/text_screen.h"

namespace pc {

namespace {

struct Stream {
    int fd;
    TextScreen* screen;
};

Stream out_stream{STDOUT_FILENO, nullptr}, err_stream{STDERR_FILENO, nullptr};
std::FILE* plain_out = nullptr;
std::FILE* plain_err = nullptr;

ssize_t write_both(void* cookie, const char* bytes, size_t n)
{
    Stream& s = *static_cast<Stream*>(cookie);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(s.fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) break;  // the stream's own error; the screen still shows it
        done += static_cast<size_t>(w);
    }
    if (s.screen) s.screen->write(bytes, n);
    // Claims every byte even after a failed write, so that stdio does not mark the stream as
    // failed.
    return static_cast<ssize_t>(n);
}

std::FILE* open_capture(Stream* s, int mode)
{
    cookie_io_functions_t io{};
    io.write = write_both;
    std::FILE* f = fopencookie(s, "w", io);
    if (f) setvbuf(f, nullptr, mode, mode == _IONBF ? 0 : BUFSIZ);
    return f;
}

}  // namespace

void capture_console(TextScreen* screen)
{
    if (plain_out) return;
    // Text still buffered in the plain streams has to go out before anything the new ones write.
    std::fflush(stdout);
    std::fflush(stderr);
    out_stream.screen = err_stream.screen = screen;
    std::FILE* out = open_capture(&out_stream, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
    std::FILE* err = open_capture(&err_stream, _IONBF);
    if (!out || !err) {
        if (out) std::fclose(out);
        if (err) std::fclose(err);
        return;
    }
    plain_out = stdout;
    plain_err = stderr;
    stdout = out;
    stderr = err;
}

void release_console()
{
    if (!plain_out) return;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    std::fflush(out);
    stdout = plain_out;
    stderr = plain_err;
    plain_out = plain_err = nullptr;
    // Closed only once stdout and stderr point elsewhere; the descriptors stay open, as the cookie
    // has no close function.
    std::fclose(out);
    std::fclose(err);
}

}  // namespace pc
