/*
 * Finds a file by trying its name as given, then under the folders of one process-wide list.
 * world_folders only computes a list. open_searched walks whatever set_search_folders stored last,
 * so the store has to come first.
 */
#include "pc/host/search_path.h"

namespace pc {

namespace {

std::vector<std::string>& folders()
{
    static std::vector<std::string> list;
    return list;
}

std::string parent(const std::string& path)
{
    // "/a" gives "/", "a/b" gives "a", and a bare name has no parent and gives "".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

void set_search_folders(std::vector<std::string> list) { folders() = std::move(list); }

const std::vector<std::string>& search_folders() { return folders(); }

std::vector<std::string> world_folders(const std::vector<std::string>& worlds, const std::string& program_path,
                                       const std::string& build_dir, const std::string& source_dir)
{
    if (worlds.size() == 1 && worlds[0] == "none") return {};
    std::vector<std::string> out = worlds;
    const std::string bin = parent(program_path);
    // For /usr/bin/prog, `bin` is /usr/bin and the folder added is /usr/share/deskvr/worlds.
    if (!bin.empty() && bin.size() >= 4 && bin.compare(bin.size() - 4, 4, "/bin") == 0)
        out.push_back(joined(parent(bin), "share/deskvr/worlds"));
    // The slash that joined adds keeps /src/build2/prog from matching a build folder /src/build.
    if (!build_dir.empty() && !source_dir.empty() && program_path.rfind(joined(build_dir, ""), 0) == 0)
        out.push_back(joined(source_dir, "worlds"));
    return out;
}

std::FILE* open_searched(const std::string& name, const OpenTry& open, std::string* why)
{
    bool missing = false;
    std::FILE* f = open(name, why, &missing);
    // A file that is there but cannot be opened ends the search here, with its reason in `why`.
    if (f || !missing || name.empty() || name[0] == '/') return f;
    for (const std::string& folder : folders()) {
        std::string other_why;
        bool other_missing = false;
        if (std::FILE* g = open(joined(folder, name), &other_why, &other_missing)) return g;
    }
    return nullptr;
}

}  // namespace pc
