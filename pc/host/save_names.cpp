/*
 * Derives the names of a save's temporaries from the target's name, recognises them again later,
 * and words the notes about them. Writing and recognising both go through save_stem, so the same
 * target gives the same prefix and no record of it is needed. The functions work on strings alone
 * and touch no disk.
 */
#include "pc/host/save_names.h"

#include <cstdint>

namespace pc {

namespace {

constexpr const char* part_mark = "~part~";
constexpr const char* complete_mark = "~new~";
// Must stay the length of the longer mark, because save_stem reserves room by it.
constexpr size_t longest_mark = 6;

uint64_t fnv1a(const std::string& s)
{
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

std::string save_stem(const std::string& base)
{
    // 255 - 6 - 6 leaves 243 bytes, and a name of up to 243 is used whole.
    const size_t room = save_name_max - longest_mark - save_unique_len;
    if (base.size() <= room) return base;
    // Cut at a character's start, then the hash keeps long names that share
    // their start apart.
    constexpr size_t hash_len = 17;  // "~" and 16 hex digits
    // This is 226, and 226 + 17 fills the 243 exactly; moving back out of a UTF-8 character only
    // makes the stem shorter.
    size_t cut = room - hash_len;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    static constexpr char hex[] = "0123456789abcdef";
    std::string stem = base.substr(0, cut) + "~";
    const uint64_t h = fnv1a(base);
    for (int shift = 60; shift >= 0; shift -= 4) stem += hex[(h >> shift) & 0xF];
    return stem;
}

std::string save_temp_prefix(const std::string& base, SaveLeftover kind)
{
    return save_stem(base) + (kind == SaveLeftover::complete ? complete_mark : part_mark);
}

SaveLeftover save_leftover_kind(const std::string& entry, const std::string& base)
{
    for (const SaveLeftover kind : {SaveLeftover::part, SaveLeftover::complete}) {
        const std::string prefix = save_temp_prefix(base, kind);
        // The exact length keeps out longer names that start alike; the last six characters may be
        // anything.
        if (entry.size() == prefix.size() + save_unique_len && entry.compare(0, prefix.size(), prefix) == 0)
            return kind;
    }
    return SaveLeftover::none;
}

std::string save_folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a" gives "/" rather than an empty folder, and "d/a" gives "d".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string save_base_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string save_complete_note(const std::string& copy, const std::string& target)
{
    return "deskvr: '" + copy + "' holds the complete new content of an interrupted save of '" + target +
           "', which may be incomplete";
}

std::string save_removed_note(const std::string& temp)
{
    return "deskvr: removed '" + temp + "', the unfinished temporary of an interrupted save";
}

std::string read_too_large_text(long limit)
{
    constexpr long mb = 1L << 20;
    // 67108864 reads "64 MB", while 1048577 stays in bytes so that nothing is rounded.
    return "larger than " +
           (limit >= mb && limit % mb == 0 ? std::to_string(limit / mb) + " MB" : std::to_string(limit) + " bytes");
}

}  // namespace pc
