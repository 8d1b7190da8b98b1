// Names of a save's temporaries, shared by every platform's safe save: the
// target's name, cut and given a hash when it is too long, then "~part~"
// (being written) or "~new~" (complete, on its way into a hard-linked
// target) and six characters of its own.
#pragma once

#include <string>

namespace pc {

constexpr size_t save_name_max = 255;   // longest name of a folder entry
constexpr size_t save_unique_len = 6;   // the characters that make a temporary's name its own

enum class SaveLeftover { none, part, complete };

// The stem every temporary of a save of `base` (a name without folder)
// starts with, so that "~part~XXXXXX" after it fits save_name_max.
std::string save_stem(const std::string& base);
// "STEM~part~" or "STEM~new~": what mkstemp's six characters follow.
std::string save_temp_prefix(const std::string& base, SaveLeftover kind);
// What `entry` (a name in the target's folder) is to a save of `base`.
SaveLeftover save_leftover_kind(const std::string& entry, const std::string& base);
// The folder and the name of a path ("." for a bare name).
std::string save_folder_of(const std::string& path);
std::string save_base_of(const std::string& path);
// The one-line notes of what interrupted saves left.
std::string save_complete_note(const std::string& copy, const std::string& target);
std::string save_removed_note(const std::string& temp);
// Why a file larger than the open's limit is refused.
std::string read_too_large_text(long limit);

}  // namespace pc
