#include "pc/savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "pc/linux/signals.h"

namespace pc {

struct SaveFile {
    std::string target;  // the file that is replaced (symlinks followed)
    std::string temp;
    bool exists = false;
    bool in_place = false;  // hard-linked: copied into the target itself
    std::FILE* stream = nullptr;
    FileSizeErrors size_errors;  // a write past the limit fails, and is reported
};

namespace {

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path a save replaces: symlinks followed (also a dangling one, whose
// target is created). Empty when the links loop.
std::string resolve_links(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return {};
        link.resize(static_cast<size_t>(n));
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    return {};
}

mode_t current_umask()
{
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

bool write_all(int fd, const char* data, size_t n)
{
    while (n) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies the finished temporary into the target itself, then cuts the
// target to the new length. Space for it is reserved first where the file
// system can, so that a full disk is found before the old content is touched.
bool copy_in_place(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    const int out = fstat(in, &st) == 0 ? ::open(to.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    if (st.st_size > 0 && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        ok = false;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write_all(out, buf, static_cast<size_t>(n));
    }
    ok = ok && ftruncate(out, st.st_size) == 0 && fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

void sync_directory(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

}  // namespace

SaveFile* save_start(const char* target, bool binary)
{
    auto s = std::make_unique<SaveFile>();
    s->target = resolve_links(target);
    if (s->target.empty()) return nullptr;
    struct stat st {};
    if (stat(s->target.c_str(), &st) == 0) {
        // A target that exists but cannot be written is refused, as an open
        // for writing would refuse it; so is anything but a plain file.
        if (!S_ISREG(st.st_mode) || access(s->target.c_str(), W_OK) != 0) return nullptr;
        s->exists = true;
        s->in_place = st.st_nlink > 1;
    } else if (errno != ENOENT) {
        return nullptr;
    }
    // A name of its own that no file has yet: stale temporaries of earlier
    // saves never block this one.
    std::string name = s->target + "~XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    s->temp = name;
    if (s->exists) {
        // Owner first: a change of owner may clear the set-id bits of the mode.
        if (st.st_uid != geteuid() || st.st_gid != getegid())
            if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, 0666 & ~current_umask());
    }
    s->stream = fdopen(fd, binary ? "wb" : "w");
    if (!s->stream) {
        ::close(fd);
        unlink(s->temp.c_str());
        return nullptr;
    }
    return s.release();
}

std::FILE* save_stream(SaveFile* save) { return save ? save->stream : nullptr; }

bool save_finish(SaveFile* save, bool keep)
{
    if (!save) return false;
    std::unique_ptr<SaveFile> s(save);
    bool ok = keep && std::fflush(s->stream) == 0 && !std::ferror(s->stream) && fsync(fileno(s->stream)) == 0;
    ok = std::fclose(s->stream) == 0 && ok;
    s->stream = nullptr;
    if (ok) {
        if (s->in_place) {
            ok = copy_in_place(s->temp, s->target);
            unlink(s->temp.c_str());
        } else {
            ok = std::rename(s->temp.c_str(), s->target.c_str()) == 0;
        }
    }
    if (!ok) unlink(s->temp.c_str());
    else sync_directory(directory_of(s->target));
    return ok;
}

}  // namespace pc
