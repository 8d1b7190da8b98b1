#include "pc/readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/host/save_names.h"
#include "pc/host/search_path.h"
#include "pc/savefile.h"

namespace pc {

namespace {

// A stream that ends after its limit of bytes.
struct Capped {
    int fd;
    long left;
};

ssize_t capped_read(void* cookie, char* buf, size_t size)
{
    auto* c = static_cast<Capped*>(cookie);
    if (c->left <= 0) return 0;
    if (size > static_cast<size_t>(c->left)) size = static_cast<size_t>(c->left);
    ssize_t n;
    while ((n = ::read(c->fd, buf, size)) < 0 && errno == EINTR) {}
    if (n > 0) c->left -= n;
    return n;
}

int capped_close(void* cookie)
{
    auto* c = static_cast<Capped*>(cookie);
    const int r = ::close(c->fd);
    delete c;
    return r;
}

// One try of the open, at `name` itself.
std::FILE* open_here(const char* name, std::string* why, bool* missing, long limit)
{
    auto fail = [why](const std::string& text) -> std::FILE* {
        if (why) *why = text;
        return nullptr;
    };
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return fail(std::strerror(errno));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? "is a directory"
                    : err && !st.st_mode ? std::string(std::strerror(err))
                                         : "not a regular file");
    }
    if (st.st_size > limit) {
        ::close(fd);
        return fail(read_too_large_text(limit));
    }
    save_report_leftovers(name);
    static const cookie_io_functions_t io = {capped_read, nullptr, nullptr, capped_close};
    auto* cookie = new Capped{fd, limit};
    std::FILE* f = fopencookie(cookie, "r", io);
    if (!f) {
        delete cookie;
        ::close(fd);
        return fail(std::strerror(ENOMEM));
    }
    return f;
}

}  // namespace

std::FILE* open_read(const char* name, bool, std::string* why, long limit)
{
    return open_searched(
        name, [limit](const std::string& path, std::string* w, bool* missing) {
            return open_here(path.c_str(), w, missing, limit);
        },
        why);
}

}  // namespace pc
