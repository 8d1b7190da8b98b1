#include "pc/savefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "pc/host/save_names.h"
#include "pc/linux/signals.h"

namespace pc {

struct SaveFile {
    std::string target;  // the file that is replaced (symlinks followed)
    std::string temp;
    int lock_fd = -1;    // the existing target, locked from start to end
    bool in_place = false;  // hard-linked: copied into the target itself
    std::FILE* stream = nullptr;
    FileSizeErrors size_errors;  // a write past the limit fails, and is reported

    ~SaveFile()
    {
        if (stream) std::fclose(stream);
        if (lock_fd >= 0) ::close(lock_fd);
    }
};

namespace {

void set_why(std::string* why, const std::string& text)
{
    if (why) *why = text;
}

std::string errno_text(int err) { return std::strerror(err); }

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
        path = link[0] == '/' ? link : save_folder_of(path) + "/" + link;
    }
    return {};
}

mode_t current_umask()
{
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

void sync_directory(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

std::string in_folder(const std::string& folder, const std::string& name)
{
    return folder == "." ? name : folder == "/" ? "/" + name : folder + "/" + name;
}

// True when nobody holds the lock of the file `path`: its save has ended.
bool unlocked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Goes through the target's folder for what interrupted saves left: names
// the complete copies, and removes unfinished temporaries when asked.
void report_leftovers(const std::string& target, bool remove_unfinished)
{
    const std::string folder = save_folder_of(target);
    const std::string base = save_base_of(target);
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        const SaveLeftover kind = save_leftover_kind(e->d_name, base);
        if (kind == SaveLeftover::none) continue;
        const std::string path = in_folder(folder, e->d_name);
        if (!unlocked(path)) continue;  // a save that is still going on
        if (kind == SaveLeftover::complete) {
            std::fprintf(stderr, "%s\n", save_complete_note(path, target).c_str());
        } else if (remove_unfinished && unlink(path.c_str()) == 0) {
            std::fprintf(stderr, "%s\n", save_removed_note(path).c_str());
        }
    }
    closedir(d);
}

// Opens and locks an existing target; -1 with *err 0 when there is none.
// A save that replaced the file while we waited for the lock is followed to
// the new file.
int lock_target(const std::string& target, int* err)
{
    for (int tries = 0; tries < 100; ++tries) {
        struct stat before {};
        if (stat(target.c_str(), &before) != 0) {
            *err = errno == ENOENT ? 0 : errno;
            return -1;
        }
        if (!S_ISREG(before.st_mode)) {
            *err = EINVAL;
            return -1;
        }
        const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            *err = errno;
            return -1;
        }
        int r;
        while ((r = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
        struct stat locked {}, now {};
        if (r == 0 && fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && stat(target.c_str(), &now) == 0 &&
            now.st_dev == locked.st_dev && now.st_ino == locked.st_ino)
            return fd;
        ::close(fd);
    }
    *err = EBUSY;
    return -1;
}

bool write_all_at(int fd, const char* data, size_t n, off_t at)
{
    while (n) {
        const ssize_t w = ::pwrite(fd, data, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        data += w;
        at += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies the finished copy into the target itself, cuts the target to the
// new length and syncs it; 0 or the errno that stopped it. Space is
// reserved first where the file system can, so that a full disk is usually
// found before the old content is touched.
int copy_in_place(int from, int to)
{
    struct stat st {};
    if (fstat(from, &st) != 0) return errno;
    if (st.st_size > 0 && fallocate(to, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 && errno == ENOSPC) return ENOSPC;
    char buf[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (!write_all_at(to, buf, static_cast<size_t>(n), at)) return errno;
        at += n;
    }
    if (ftruncate(to, st.st_size) != 0 || fsync(to) != 0) return errno;
    return 0;
}

// The in-place copy runs in a child of its own that ending signals do not
// reach, so that a program killed meanwhile still leaves the whole new
// content in the target. The child removes the complete copy once the
// target is synced. 0 or the errno that stopped it.
int copy_in_child(int from, int to, const std::string& copy, const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        struct sigaction sa {};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ})
            sigaction(sig, &sa, nullptr);
        int err = copy_in_place(from, to);
        if (err == 0 && unlink(copy.c_str()) == 0) {
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                fsync(dir);
                ::close(dir);
            }
        }
        _exit(err > 0 && err < 256 ? err : err ? EIO : 0);
    }
    if (child < 0) {  // no child to be had: the copy is made here
        const int err = copy_in_place(from, to);
        if (err == 0) unlink(copy.c_str());
        return err;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return EIO;
}

// Gives the finished temporary its complete copy's name; the name or empty.
std::string name_complete_copy(const std::string& temp, const std::string& target)
{
    const std::string folder = save_folder_of(target);
    const std::string prefix = in_folder(folder, save_temp_prefix(save_base_of(target), SaveLeftover::complete));
    std::string unique = temp.substr(temp.size() - save_unique_len);
    std::mt19937 pick(std::random_device{}());
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        const std::string name = prefix + unique;
        if (link(temp.c_str(), name.c_str()) == 0) {
            unlink(temp.c_str());
            return name;
        }
        if (errno != EEXIST) return {};
        for (char& c : unique) c = letters[pick() % (sizeof letters - 1)];
    }
    return {};
}

}  // namespace

SaveFile* save_start(const char* target, bool binary, std::string* why)
{
    auto s = std::make_unique<SaveFile>();
    s->target = resolve_links(target);
    if (s->target.empty()) {
        set_why(why, "symbolic links loop");
        return nullptr;
    }
    int err = 0;
    s->lock_fd = lock_target(s->target, &err);
    if (s->lock_fd < 0 && err) {
        set_why(why, err == EINVAL ? "not a regular file" : errno_text(err));
        return nullptr;
    }
    struct stat st {};
    const bool exists = s->lock_fd >= 0 && fstat(s->lock_fd, &st) == 0;
    s->in_place = exists && st.st_nlink > 1;
    report_leftovers(s->target, true);
    // A name of its own that no file has yet, locked while it is written, so
    // that a later save knows it from a leftover.
    std::string name = in_folder(save_folder_of(s->target), save_temp_prefix(save_base_of(s->target), SaveLeftover::part)) +
                       std::string(save_unique_len, 'X');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        set_why(why, errno_text(errno));
        return nullptr;
    }
    flock(fd, LOCK_EX);
    s->temp = name;
    if (exists) {
        // Owner first: a change of owner may clear the set-id bits of the mode.
        if (st.st_uid != geteuid() || st.st_gid != getegid())
            if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, 0666 & ~current_umask());
    }
    s->stream = fdopen(fd, binary ? "w+b" : "w+");
    if (!s->stream) {
        set_why(why, errno_text(errno));
        ::close(fd);
        unlink(s->temp.c_str());
        return nullptr;
    }
    return s.release();
}

std::FILE* save_stream(SaveFile* save) { return save ? save->stream : nullptr; }

bool save_finish(SaveFile* save, bool keep, std::string* why)
{
    if (!save) return false;
    std::unique_ptr<SaveFile> s(save);
    int err = 0;
    if (!keep) err = ECANCELED;
    else if (std::fflush(s->stream) != 0 || std::ferror(s->stream)) err = errno ? errno : EIO;
    else if (fsync(fileno(s->stream)) != 0) err = errno;
    // The copy's own descriptor keeps its lock while the target is written.
    const int copy_fd = err ? -1 : fcntl(fileno(s->stream), F_DUPFD_CLOEXEC, 0);
    if (std::fclose(s->stream) != 0 && !err) err = errno;
    s->stream = nullptr;
    if (!err && copy_fd < 0) err = errno;
    if (err) {
        if (copy_fd >= 0) ::close(copy_fd);
        unlink(s->temp.c_str());
        if (err != ECANCELED) set_why(why, errno_text(err));
        return false;
    }
    const std::string folder = save_folder_of(s->target);
    bool ok;
    if (s->in_place) {
        const std::string copy = name_complete_copy(s->temp, s->target);
        if (copy.empty()) {
            set_why(why, errno_text(errno));
            unlink(s->temp.c_str());
            ::close(copy_fd);
            return false;
        }
        sync_directory(folder);
        err = copy_in_child(copy_fd, s->lock_fd, copy, folder);
        ok = err == 0;
        if (!ok) set_why(why, errno_text(err) + "; the complete new content is in '" + copy + "'");
    } else {
        ok = std::rename(s->temp.c_str(), s->target.c_str()) == 0;
        if (!ok) {
            set_why(why, errno_text(errno));
            unlink(s->temp.c_str());
        }
        sync_directory(folder);
    }
    ::close(copy_fd);
    return ok;
}

void save_report_leftovers(const char* target)
{
    const std::string resolved = resolve_links(target);
    if (!resolved.empty()) report_leftovers(resolved, false);
}

}  // namespace pc
