// Where the files a program opens by name are looked for: the current
// folder first, then the folders of DESKVR_WORLDS, then the installed
// worlds, then the source tree's worlds/ for a program run in its build
// tree. Only reading searches; saves go where the user said.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace pc {

// The folders searched after the current one, set once by the platform.
void set_search_folders(std::vector<std::string> folders);
const std::vector<std::string>& search_folders();

// The search folders for the WORLDS setting (`none` alone: no folder at
// all), the program at `program_path` (installed worlds in
// PREFIX/share/deskvr/worlds for PREFIX/bin/NAME), and the build and source
// trees it was built in (empty: not known).
std::vector<std::string> world_folders(const std::vector<std::string>& worlds, const std::string& program_path,
                                       const std::string& build_dir, const std::string& source_dir);

// One try of an open: the stream, or null with the reason in `why` and
// `missing` set when nothing of that name is there.
using OpenTry = std::function<std::FILE*(const std::string& path, std::string* why, bool* missing)>;
// Opens `name` by `open`: as it is, then, when nothing of that name is there
// and the name is relative, in each search folder in turn (a folder whose
// file cannot be read is passed over). The reason of the first try when
// none has it.
std::FILE* open_searched(const std::string& name, const OpenTry& open, std::string* why);

}  // namespace pc
