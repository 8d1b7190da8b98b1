// The run-time's file services in standard C++ alone, for a platform with
// no system interface of its own (the browser's file storage): the same
// safe save and the same one way to open what a program reads, without the
// locks and syncs that only a system offers.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "pc/host/files.h"
#include "pc/host/save_names.h"
#include "pc/host/search_path.h"
#include "pc/readfile.h"
#include "pc/savefile.h"

namespace fs = std::filesystem;

namespace pc {

// One save on its way from save_start, which hands it out as a raw pointer, to save_finish, which
// takes it back and frees it.
struct SaveFile {
    fs::path target;
    fs::path temp;
    bool exists = false;
    // Set for a target with several hard links. A rename would part this name from the others, so
    // the new content is copied into the existing file instead.
    bool in_place = false;
    std::FILE* stream = nullptr;
};

namespace {

void set_why(std::string* why, const std::string& text)
{
    if (why) *why = text;
}

// Follows links by hand to the name behind them, so that a save replaces the file and not the
// link. A relative link counts from its own folder: `a/b` pointing to `c` gives `a/c`. A loop, or
// a chain of 40 links, ends in an error and an empty path.
fs::path resolved(const char* target, std::error_code& ec)
{
    fs::path p(target);
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            // A target that does not exist yet is no error, though the status call may have set
            // `ec` for it.
            ec.clear();
            return p;
        }
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) return {};
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

std::string folder_text(const fs::path& p) { return p.has_parent_path() ? p.parent_path().string() : "."; }

// A complete leftover may be the only whole copy of its content, so it is reported and kept; an
// unfinished one goes, and only when the caller is about to save.
void report_leftovers(const fs::path& target, bool remove_unfinished)
{
    std::error_code ec;
    const std::string base = target.filename().string();
    for (const fs::directory_entry& e : fs::directory_iterator(folder_text(target), ec)) {
        const SaveLeftover kind = save_leftover_kind(e.path().filename().string(), base);
        if (kind == SaveLeftover::complete)
            std::fprintf(stderr, "%s\n", save_complete_note(e.path().string(), target.string()).c_str());
        else if (kind == SaveLeftover::part && remove_unfinished && fs::remove(e.path(), ec))
            std::fprintf(stderr, "%s\n", save_removed_note(e.path().string()).c_str());
    }
}

std::string unique_name()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 pick(std::random_device{}());
    std::string s(save_unique_len, 'x');
    // The `- 1` leaves out the string's closing zero, for 62 characters. Names may repeat, so
    // save_start checks for a taken one.
    for (char& c : s) c = letters[pick() % (sizeof letters - 1)];
    return s;
}

// Copies `from` over the start of `to` and cuts `to` to its length.
bool copy_over(const fs::path& from, const fs::path& to)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(from.string().c_str(), "rb"), std::fclose);
    // Opens the existing file without emptying it, so it remains the same file under its other
    // names.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(to.string().c_str(), "r+b"), std::fclose);
    if (!in || !out) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0)
        if (std::fwrite(buf, 1, n, out.get()) != n) return false;
    if (std::ferror(in.get()) || std::fflush(out.get()) != 0) return false;
    out.reset();
    std::error_code ec;
    // Ten bytes written over 25 would leave 15 old ones at the end without this cut.
    fs::resize_file(to, fs::file_size(from, ec), ec);
    return !ec;
}

}  // namespace

SaveFile* save_start(const char* target, bool binary, std::string* why)
{
    auto s = std::make_unique<SaveFile>();
    std::error_code ec;
    s->target = resolved(target, ec);
    if (ec) {
        set_why(why, ec.message());
        return nullptr;
    }
    const fs::file_status st = fs::status(s->target, ec);
    s->exists = fs::exists(st);
    if (s->exists && !fs::is_regular_file(st)) {
        set_why(why, "not a regular file");
        return nullptr;
    }
    // A count that fails comes back as the largest value, which also chooses the copy in place.
    s->in_place = s->exists && fs::hard_link_count(s->target, ec) > 1;
    // Must come before the new temporary is made: that one bears the same unfinished prefix and
    // would be removed too.
    report_leftovers(s->target, true);
    // The temporary lies beside the target, so that the later rename stays within one folder.
    const fs::path folder = folder_text(s->target);
    const std::string prefix = save_temp_prefix(s->target.filename().string(), SaveLeftover::part);
    for (int tries = 0; tries < 100 && !s->stream; ++tries) {
        s->temp = folder / (prefix + unique_name());
        if (fs::exists(s->temp, ec)) continue;
        s->stream = std::fopen(s->temp.string().c_str(), binary ? "wb" : "w");
        // A failed open ends the save at once; only a name already taken leads to another try.
        if (!s->stream) {
            set_why(why, std::strerror(errno));
            return nullptr;
        }
    }
    if (!s->stream) {
        set_why(why, "no temporary could be made");
        return nullptr;
    }
    // The temporary will take the target's place and must bring the old permissions along. A
    // failure here does not stop the save.
    if (s->exists) fs::permissions(s->temp, st.permissions(), ec);
    // The caller now owns the save and must pass it to save_finish once, even to give it up.
    return s.release();
}

std::FILE* save_stream(SaveFile* save) { return save ? save->stream : nullptr; }

bool save_finish(SaveFile* save, bool keep, std::string* why)
{
    if (!save) return false;
    std::unique_ptr<SaveFile> s(save);
    // The flush comes first so that its write errors count too. With `keep` false, `ok` is false
    // from the start: the temporary is removed and the target stays as it was.
    bool ok = keep && std::fflush(s->stream) == 0 && !std::ferror(s->stream);
    if (keep && !ok) set_why(why, std::strerror(errno ? errno : EIO));
    // fclose stands on the left so that the stream is closed even when `ok` is already false.
    ok = std::fclose(s->stream) == 0 && ok;
    s->stream = nullptr;
    std::error_code ec;
    if (!ok) {
        fs::remove(s->temp, ec);
        return false;
    }
    if (!s->in_place) {
        fs::rename(s->temp, s->target, ec);
        if (ec) {
            set_why(why, ec.message());
            fs::remove(s->temp, ec);
            return false;
        }
        return true;
    }
    // Before the target is overwritten, the temporary gets the name of a complete save with the
    // same unique ending. If the copy is cut short, the next report then points to the whole
    // content, and no clean-up removes it.
    const fs::path copy = fs::path(folder_text(s->target)) /
                          (save_temp_prefix(s->target.filename().string(), SaveLeftover::complete) +
                           s->temp.filename().string().substr(s->temp.filename().string().size() - save_unique_len));
    fs::rename(s->temp, copy, ec);
    if (ec) {
        set_why(why, ec.message());
        fs::remove(s->temp, ec);
        return false;
    }
    // On failure the target may be half written, so the copy stays and the message names it.
    if (!copy_over(copy, s->target)) {
        set_why(why, "the target could not be written; the complete new content is in '" + copy.string() + "'");
        return false;
    }
    fs::remove(copy, ec);
    return true;
}

// Leftovers lie beside the file behind the links, so the name is resolved as save_start does.
void save_report_leftovers(const char* target)
{
    std::error_code ec;
    const fs::path p = resolved(target, ec);
    if (!ec) report_leftovers(p, false);
}

namespace {

// One try of the open, at `name` itself.
std::FILE* open_here(const char* name, bool binary, std::string* why, bool* missing, long limit)
{
    std::error_code ec;
    const fs::file_status st = fs::status(name, ec);
    if (!fs::exists(st)) {
        *missing = true;
        set_why(why, std::strerror(ENOENT));
        return nullptr;
    }
    if (fs::is_directory(st)) {
        set_why(why, "is a directory");
        return nullptr;
    }
    // Settled before the open, because opening a FIFO would wait for a writer.
    if (!fs::is_regular_file(st)) {
        set_why(why, "not a regular file");
        return nullptr;
    }
    const std::uintmax_t size = fs::file_size(name, ec);
    if (ec || size > static_cast<std::uintmax_t>(limit)) {
        set_why(why, ec ? ec.message() : read_too_large_text(limit));
        return nullptr;
    }
    std::FILE* f = std::fopen(name, binary ? "rb" : "r");
    if (!f) {
        set_why(why, std::strerror(errno));
        return nullptr;
    }
    return f;
}

}  // namespace

std::FILE* open_read(const char* name, bool binary, std::string* why, long limit)
{
    return open_searched(
        name, [binary, limit](const std::string& path, std::string* w, bool* missing) {
            std::FILE* f = open_here(path.c_str(), binary, w, missing, limit);
            // Reports for the path that was opened, which the search may have chosen.
            if (f) save_report_leftovers(path.c_str());
            return f;
        },
        why);
}

std::FILE* open_regular_file(const std::string& path, std::string* error)
{
    bool missing = false;
    // The largest long stands for no limit of its own; `missing` matters only to a search and is
    // dropped.
    return open_here(path.c_str(), true, error, &missing, std::numeric_limits<long>::max());
}

}  // namespace pc
