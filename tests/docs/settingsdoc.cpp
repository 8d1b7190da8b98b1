// The settings table in the README and the manual pages, made from the one
// table of the settings: `settingsdoc --check SRC` fails, naming the file,
// when a file's block differs from the table; `settingsdoc --write SRC`
// rewrites the blocks (`ninja settings-docs`).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/host/settings.h"

namespace {

// One generated stretch of a file. The two markers are whole lines, newline included, and must
// match the file byte for byte; they stay in place, and only the text between them is compared
// with or replaced by what made() returns.
struct Block {
    const char* file;
    const char* begin;
    const char* end;
    std::string (*made)();
};

const Block blocks[] = {
    {"README.md", "<!-- settings: made from pc/host/settings.cpp by 'ninja settings-docs' -->\n",
     "<!-- end of settings -->\n", pc::settings_markdown},
    {"man/demo.1", ".\\\" settings: made from pc/host/settings.cpp by 'ninja settings-docs'\n", ".\\\" end of settings\n",
     pc::settings_roff},
    {"man/hand.1", ".\\\" settings: made from pc/host/settings.cpp by 'ninja settings-docs'\n", ".\\\" end of settings\n",
     pc::settings_roff},
};

bool read(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    // An empty file still counts as read: the text comes out empty, and main then reports that the
    // markers are absent.
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// The first line that differs, for the message.
std::string first_difference(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ga = static_cast<bool>(std::getline(x, la)), gb = static_cast<bool>(std::getline(y, lb));
        if (!ga && !gb) return "";
        if (!ga || !gb || la != lb)
            return "line " + std::to_string(n) + " of the block: file has '" + (ga ? la : "(nothing)") +
                   "', the table makes '" + (gb ? lb : "(nothing)") + "'";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "--check") && std::strcmp(argv[1], "--write"))) {
        std::fprintf(stderr, "usage: settingsdoc --check|--write SOURCE_DIR\n");
        return 2;
    }
    const bool write = !std::strcmp(argv[1], "--write");
    int status = 0;
    for (const Block& b : blocks) {
        const std::string path = std::string(argv[2]) + "/" + b.file;
        std::string text;
        if (!read(path, &text)) {
            std::fprintf(stderr, "settingsdoc: %s: cannot be read\n", path.c_str());
            // Stops here, leaving later files unvisited, whereas absent markers only set the
            // status and go on to the next file.
            return 1;
        }
        const size_t begin = text.find(b.begin);
        // The search starts at the begin marker, so an end marker earlier in the file is not
        // taken. An absent begin marker passes npos on, and one test covers both.
        const size_t end = begin == std::string::npos ? begin : text.find(b.end, begin);
        if (end == std::string::npos) {
            // The precision is one less than the marker's length, to keep its newline out of the
            // message.
            std::fprintf(stderr, "settingsdoc: %s: no block between '%.*s' and '%.*s'\n", path.c_str(),
                         static_cast<int>(std::strlen(b.begin) - 1), b.begin, static_cast<int>(std::strlen(b.end) - 1),
                         b.end);
            status = 1;
            continue;
        }
        const size_t from = begin + std::strlen(b.begin);
        const std::string made = b.made();
        const std::string now = text.substr(from, end - from);
        // A block already up to date is left alone, so --write touches only files that change.
        if (now == made) continue;
        if (write) {
            // The whole file was read before this truncates it, and the temporary stream closes at
            // the end of the statement.
            std::ofstream(path, std::ios::binary) << text.substr(0, from) + made + text.substr(end);
            std::printf("settingsdoc: %s rewritten\n", path.c_str());
        } else {
            std::fprintf(stderr, "settingsdoc: %s: the settings differ from the table (%s); 'ninja settings-docs' "
                         "rewrites them\n", path.c_str(), first_difference(now, made).c_str());
            status = 1;
        }
    }
    return status;
}
