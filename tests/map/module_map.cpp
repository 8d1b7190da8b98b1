#include "tests/map/module_map.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace module_map {

namespace fs = std::filesystem;

namespace {

// The pc/ headers a program may include: the entry points and the run-time.
const std::set<std::string> program_pc_headers = {"pc/pc.h",       "pc/conio.h",         "pc/graphics.h",
                                                  "pc/readfile.h", "pc/savefile.h",      "pc/stereo_viewer.h",
                                                  "pc/usage.h"};
const std::vector<std::string> program_folders = {"demo/", "hand/", "glovelink/"};
// The platforms below the PC's core; the core includes none of them.
const std::vector<std::string> platform_folders = {"pc/host/", "pc/linux/", "pc/web/", "pc/null/"};

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool is_source(const fs::path& p)
{
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".h" || e == ".c" || e == ".S";
}

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/'; }

// The module names of a line of the map: its first word (unless the line
// goes on from a parenthesis), and inside parentheses the files of a split
// module: the first word after '(' and each word followed by ',', ':' or ')'.
void add_entries(const std::string& line, bool first_word, std::set<std::string>* entries, int* depth)
{
    size_t i = line.find_first_not_of(' ');
    if (first_word) {
        const size_t end = line.find(' ', i);
        entries->insert(line.substr(i, end - i));
        i = end;
    }
    bool after_open = false;
    while (i < line.size()) {
        if (line[i] == '(') {
            ++*depth;
            after_open = true;
            ++i;
        } else if (line[i] == ')') {
            if (*depth > 0) --*depth;
            ++i;
        } else if (name_char(line[i])) {
            size_t end = i;
            while (end < line.size() && name_char(line[end])) ++end;
            const char next = end < line.size() ? line[end] : ' ';
            if (*depth > 0 && (after_open || next == ',' || next == ':' || next == ')'))
                entries->insert(line.substr(i, end - i));
            after_open = false;
            i = end;
        } else {
            if (line[i] != ' ') after_open = false;
            ++i;
        }
    }
}

// The sections of the map: folder -> the module names of its lines.
std::map<std::string, std::set<std::string>> read_map(const fs::path& file, std::vector<std::string>* out)
{
    std::map<std::string, std::set<std::string>> sections;
    std::ifstream in(file);
    if (!in) {
        out->push_back("FILES.md: cannot be read");
        return sections;
    }
    std::string line, section;
    int depth = 0;  // parentheses open across lines
    while (std::getline(in, line)) {
        if (starts_with(line, "## ")) {
            std::istringstream words(line.substr(3));
            words >> section;
            sections[section];
        } else if (!section.empty() && starts_with(line, "    ") && line.find_first_not_of(' ') != std::string::npos) {
            add_entries(line, depth == 0, &sections[section], &depth);
        }
    }
    return sections;
}

// Whether a line of the section names the file: its module (the name, the
// name with its extension, or a prefix before '_' of a split module), or,
// for a file in a folder below the section's, that folder.
bool mapped(const std::set<std::string>& entries, const std::string& below)
{
    const size_t slash = below.find('/');
    if (slash != std::string::npos) {
        const std::string folder = below.substr(0, slash);
        return entries.count(folder) || entries.count(folder + "/");
    }
    const std::string stem = fs::path(below).stem().string();
    if (entries.count(stem) || entries.count(below)) return true;
    for (const std::string& e : entries)
        if (starts_with(stem, e + "_")) return true;
    return false;
}

// The quoted and the angle-bracket includes of a file, with their lines.
struct Include {
    int line;
    std::string name;
    bool angle;
};

std::vector<Include> includes(const fs::path& file)
{
    std::vector<Include> found;
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#') continue;
        std::istringstream words(line.substr(hash + 1));
        std::string directive, target;
        words >> directive;
        if (directive != "include") continue;
        std::getline(words, target);
        const size_t open = target.find_first_of("\"<");
        if (open == std::string::npos) continue;
        const char close = target[open] == '<' ? '>' : '"';
        const size_t end = target.find(close, open + 1);
        if (end == std::string::npos) continue;
        found.push_back({n, target.substr(open + 1, end - open - 1), target[open] == '<'});
    }
    return found;
}

// A system header: anything in angle brackets but the C++ library's own
// headers, which have neither an extension nor a folder.
// The compiler's vector intrinsics are no system's.
bool system_header(const Include& i)
{
    if (!i.angle || i.name.find_first_of("./") == std::string::npos) return false;
    return !(i.name.ends_with("intrin.h") || i.name == "arm_neon.h" || i.name == "wasm_simd128.h");
}

void check_includes(const std::string& rel, const fs::path& file, std::vector<std::string>* out)
{
    const bool program =
        std::any_of(program_folders.begin(), program_folders.end(), [&](const auto& f) { return starts_with(rel, f); });
    const bool core = starts_with(rel, "pc/") && rel.find('/', 3) == std::string::npos;
    const bool shared_host = starts_with(rel, "pc/host/");
    if (!program && !core && !shared_host) return;
    for (const Include& i : includes(file)) {
        const std::string where = rel + ":" + std::to_string(i.line) + ": ";
        if (system_header(i)) {
            out->push_back(where + "includes the system header <" + i.name + ">");
        } else if (program && starts_with(i.name, "pc/") && !program_pc_headers.count(i.name)) {
            out->push_back(where + "a program includes \"" + i.name + "\", which is not one of the PC's entry points");
        } else if (core && std::any_of(platform_folders.begin(), platform_folders.end(),
                                       [&](const auto& f) { return starts_with(i.name, f); })) {
            out->push_back(where + "the PC's core includes its platform's \"" + i.name + "\"");
        } else if (shared_host && !starts_with(i.name, "pc/host/") &&
                   std::any_of(platform_folders.begin(), platform_folders.end(),
                               [&](const auto& f) { return starts_with(i.name, f); })) {
            out->push_back(where + "the shared host includes a platform's \"" + i.name + "\"");
        }
    }
}

// The files of one program folder that include each other in a circle (a
// .cpp and its .h are one; a split module's piece may include its base, as
// pipeline_arena.h and pipeline.h do).
void check_circles(const fs::path& root, const std::vector<std::string>& files, std::vector<std::string>* out)
{
    std::map<std::string, std::map<std::string, std::set<std::string>>> graphs;  // folder -> module -> includes
    for (const std::string& rel : files) {
        if (!std::any_of(program_folders.begin(), program_folders.end(), [&](const auto& f) { return starts_with(rel, f); }))
            continue;
        const std::string dir = fs::path(rel).parent_path().generic_string();
        const std::string from = fs::path(rel).stem().string();
        auto& modules = graphs[dir];
        modules[from];
        for (const Include& i : includes(root / rel)) {
            if (i.angle || fs::path(i.name).parent_path().generic_string() != dir) continue;
            const std::string to = fs::path(i.name).stem().string();
            if (to == from || starts_with(to, from + "_") || starts_with(from, to + "_")) continue;
            modules[from].insert(to);
        }
    }
    for (const auto& [dir, modules] : graphs) {
        std::map<std::string, int> state;  // 1 on the path, 2 done
        std::vector<std::string> path;
        std::function<bool(const std::string&)> visit = [&](const std::string& m) {
            state[m] = 1;
            path.push_back(m);
            const auto it = modules.find(m);
            if (it != modules.end())
                for (const std::string& next : it->second) {
                    if (state[next] == 1) {
                        std::string circle;
                        for (auto p = std::find(path.begin(), path.end(), next); p != path.end(); ++p) circle += *p + " -> ";
                        out->push_back(dir + ": its modules include each other in a circle: " + circle + next);
                        return true;
                    }
                    if (state[next] == 0 && visit(next)) return true;
                }
            path.pop_back();
            state[m] = 2;
            return false;
        };
        for (const auto& [m, deps] : modules)
            if (state[m] == 0 && visit(m)) break;
    }
}

}  // namespace

std::vector<std::string> problems(const fs::path& root)
{
    std::vector<std::string> out;
    const auto sections = read_map(root / "FILES.md", &out);
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // Build folders, and what git and editors keep.
            if (name[0] == '.' || (it.depth() == 0 && starts_with(name, "build"))) it.disable_recursion_pending();
            continue;
        }
        if (is_source(it->path())) files.push_back(fs::relative(it->path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& rel : files) {
        const std::string dir = fs::path(rel).parent_path().generic_string();
        // The section of the deepest folder that holds the file.
        const std::string* section = nullptr;
        for (const auto& [path, entries] : sections)
            if ((dir == path || starts_with(dir, path + "/")) && (!section || path.size() > section->size()))
                section = &path;
        if (!section) {
            out.push_back(rel + ": FILES.md has no section for its folder");
        } else {
            const std::string below = dir == *section ? fs::path(rel).filename().string() : rel.substr(section->size() + 1);
            if (!mapped(sections.at(*section), below))
                out.push_back(rel + ": no line in FILES.md under \"## " + *section + "\"");
        }
        check_includes(rel, root / rel, &out);
    }
    check_circles(root, files, &out);
    return out;
}

}  // namespace module_map
