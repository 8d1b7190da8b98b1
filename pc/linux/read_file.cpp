/*
 * Opens files for reading and refuses what is not a regular file. Both public functions get their
 * descriptor from open_regular_fd: open_read searches for the name and returns a stream with a
 * byte limit, open_regular_file takes one path and returns an ordinary stream. Closing the
 * returned stream closes the descriptor too.
 */
#include "pc/readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/host/files.h"
#include "pc/host/save_names.h"
#include "pc/host/search_path.h"
#include "pc/savefile.h"

namespace pc {

namespace {

// A stream that ends after its limit of bytes.
struct Capped {
    int fd;
    // Bytes that may still be read; at 0 the stream reports its end.
    long left;
};

ssize_t capped_read(void* cookie, char* buf, size_t size)
{
    auto* c = static_cast<Capped*>(cookie);
    if (c->left <= 0) return 0;
    // With 100 bytes left, a request for 4096 is cut to 100, so `left` cannot fall below 0.
    if (size > static_cast<size_t>(c->left)) size = static_cast<size_t>(c->left);
    ssize_t n;
    while ((n = ::read(c->fd, buf, size)) < 0 && errno == EINTR) {}
    if (n > 0) c->left -= n;
    return n;
}

// The cookie was allocated in open_here and is freed here, when stdio closes the stream.
int capped_close(void* cookie)
{
    auto* c = static_cast<Capped*>(cookie);
    const int r = ::close(c->fd);
    delete c;
    return r;
}

// A regular file at `name` opened without waiting: its descriptor, or -1
// with the reason in *why (*missing when there is no such file).
int open_regular_fd(const char* name, std::string* why, bool* missing, struct stat* st)
{
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return -1;
    };
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging before the type check
    // below.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return fail(std::strerror(errno));
    }
    *st = {};
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        // When fstat succeeds errno may be an old value, so the message uses it only if st_mode is
        // still 0.
        const int err = errno;
        ::close(fd);
        return fail(S_ISDIR(st->st_mode) ? "is a directory"
                    : err && !st->st_mode ? std::string(std::strerror(err))
                                          : "not a regular file");
    }
    return fd;
}

// One try of the open, at `name` itself.
std::FILE* open_here(const char* name, std::string* why, bool* missing, long limit)
{
    struct stat st;
    const int fd = open_regular_fd(name, why, missing, &st);
    if (fd < 0) return nullptr;
    // This refuses a file that is too large at once; the cap in capped_read still holds if the
    // file grows later.
    if (st.st_size > limit) {
        ::close(fd);
        if (why) *why = read_too_large_text(limit);
        return nullptr;
    }
    static const cookie_io_functions_t io = {capped_read, nullptr, nullptr, capped_close};
    auto* cookie = new Capped{fd, limit};
    std::FILE* f = fopencookie(cookie, "r", io);
    if (!f) {
        // Without a stream capped_close is never called, so the cookie and descriptor are given up
        // here.
        delete cookie;
        ::close(fd);
        if (why) *why = std::strerror(ENOMEM);
    }
    return f;
}

}  // namespace

std::FILE* open_read(const char* name, bool, std::string* why, long limit)
{
    return open_searched(
        name, [limit](const std::string& path, std::string* w, bool* missing) {
            std::FILE* f = open_here(path.c_str(), w, missing, limit);
            if (f) save_report_leftovers(path.c_str());
            return f;
        },
        why);
}

std::FILE* open_regular_file(const std::string& path, std::string* error)
{
    bool missing = false;
    struct stat st;
    const int fd = open_regular_fd(path.c_str(), error, &missing, &st);
    if (fd < 0) return nullptr;
    // Read to its end as a stream: the line readers bound what they hold.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        *error = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

}  // namespace pc
