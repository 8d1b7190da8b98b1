/*
 * Gives the import library read access bounded by the model's folder. A request reaches
 * FolderIOSystem, which asks FolderFiles for a stdio stream and wraps it in a FileStream that owns
 * it until Close. FolderFiles checks the path first, then opens it and checks the open descriptor
 * rather than the name, so type and size belong to the file that will be read. Refusals travel
 * back as a reason plus a denied flag, which separates a forbidden file from a missing one.
 */
#include "tools/plgconv/folder_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <assimp/IOStream.hpp>

namespace plgconv {

namespace fs = std::filesystem;

namespace {

class FileStream : public Assimp::IOStream {
public:
    explicit FileStream(std::FILE* f) : f_(f) {}
    ~FileStream() override { std::fclose(f_); }
    size_t Read(void* buffer, size_t size, size_t count) override { return std::fread(buffer, size, count, f_); }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override
    {
        const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
        return std::fseek(f_, static_cast<long>(offset), whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
    }
    size_t Tell() const override { return static_cast<size_t>(std::ftell(f_)); }
    size_t FileSize() const override
    {
        struct stat st {};
        return fstat(fileno(f_), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }
    void Flush() override {}

private:
    std::FILE* f_;
};

// Compares whole path components, not characters: /a/bc is not inside /a/b, although the string
// starts the same. The folder itself counts as inside. Both paths must be canonical already, since
// ".." and links are not resolved here.
bool inside(const fs::path& p, const fs::path& folder)
{
    auto f = folder.begin();
    auto q = p.begin();
    for (; f != folder.end(); ++f, ++q)
        if (q == p.end() || *q != *f) return false;
    return true;
}

}  // namespace

FolderFiles::FolderFiles(const std::string& model, long long limit) : model_(model), limit_(limit)
{
    std::error_code ec;
    const fs::path parent = fs::absolute(model, ec).parent_path();
    folder_ = fs::weakly_canonical(parent, ec).string();
}

std::FILE* FolderFiles::open(const std::string& path, std::string* why, bool* denied) const
{
    bool no;
    if (!denied) denied = &no;
    *denied = true;
    std::error_code ec;
    // The match is on the exact string, so the model spelled another way takes the folder check
    // like other files.
    if (path != model_) {
        std::string name = path;
        for (char& c : name)
            if (c == '\\') c = '/';
        if (fs::path(name).is_absolute() && !inside(fs::weakly_canonical(name, ec), folder_)) {
            *why = "an absolute path outside the model's folder";
            return nullptr;
        }
        if (!inside(fs::weakly_canonical(name, ec), folder_)) {
            *why = "outside the model's folder";
            return nullptr;
        }
    }
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; the regular-file test below
    // then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *denied = errno != ENOENT;
        *why = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    if (st.st_size > limit_) {
        *why = "larger than " + std::to_string(limit_) + " bytes";
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "rb");
    *denied = false;
    if (!f) {
        *why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

// Appends to *bytes without clearing it first.
bool FolderFiles::read(const std::string& path, std::vector<uint8_t>* bytes, std::string* why, bool* denied) const
{
    std::FILE* f = open(path, why, denied);
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes->insert(bytes->end(), buf, buf + n);
        if (static_cast<long long>(bytes->size()) > limit_) break;  // grew while read
    }
    std::fclose(f);
    return true;
}

bool FolderIOSystem::Exists(const char* file) const
{
    std::string why;
    std::FILE* f = files_.open(file, &why);
    if (!f) return false;
    std::fclose(f);
    return true;
}

Assimp::IOStream* FolderIOSystem::Open(const char* file, const char* mode)
{
    std::string why;
    // Starts true so that a write request, which never reaches files_.open, is recorded as
    // refused. A missing file clears it, because importers probe for optional files and that is no
    // refusal.
    bool denied = true;
    if (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) {
        why = "the import writes nothing";
    } else if (std::FILE* f = files_.open(file, &why, &denied)) {
        return new FileStream(f);
    }
    if (denied && refused_.empty()) refused_ = "'" + std::string(file) + "': " + why;
    return nullptr;
}

void FolderIOSystem::Close(Assimp::IOStream* stream) { delete stream; }

}  // namespace plgconv
