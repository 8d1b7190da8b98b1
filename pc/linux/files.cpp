/*
 * Opens a path for reading only if it names a regular file, testing the open descriptor rather
 * than the path; otherwise gives null, with the reason in `error`.
 */
#include "pc/host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

std::FILE* open_regular_file(const std::string& path, std::string* error)
{
    // Without O_NONBLOCK a FIFO with no writer would hold the open forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        ::close(fd);
        return nullptr;
    }
    // The flag served the open alone; reads block as usual. From fdopen on, the stream owns the
    // descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        *error = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

}  // namespace pc
