/*
 * Finds the user's pictures folder from the XDG user-dirs file, and falls back to Pictures under
 * the home directory when that file has no usable entry.
 */
#include "pc/linux/pictures.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace pc {

namespace {

std::string home()
{
    // An empty HOME counts as unset.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

}  // namespace

std::string pictures_folder()
{
    const std::string h = home();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string dirs = (config && *config == '/' ? std::string(config) : h + "/.config") + "/user-dirs.dirs";
    std::ifstream in(dirs);
    std::string line;
    // XDG_PICTURES_DIR="$HOME/Pictures": a quoted path, absolute or under $HOME.
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t end = line.rfind('"');
        // Without a closing quote, rfind finds the key's own quote at index 17, and the entry is
        // given up.
        if (end <= key.size() - 1) break;
        std::string path = line.substr(key.size(), end - key.size());
        if (path.compare(0, 5, "$HOME") == 0) path = h + path.substr(5);
        // An entry that is just the home directory also takes the fallback.
        if (!path.empty() && path[0] == '/' && path != h && path != h + "/") return path;
        break;
    }
    return h + "/Pictures";
}

}  // namespace pc
