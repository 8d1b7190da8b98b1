/*
 * Settings are built up in layers over one Settings object, and the window's place later goes back
 * into the same file. load_settings picks the path and has libinih pull lines through read_line
 * and push entries into take_entry; both work on one Reading, so a refused value is reported with
 * its line number. remember_window treats the file as plain text instead, so that comments outside
 * [window] survive. take_host_switches has to run first, as the path and the last layer depend on
 * its result.
 */
#include "pc/linux/config.h"

#include <ini.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pc/host/files.h"
#include "pc/host/notes.h"
#include "pc/savefile.h"

namespace pc {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What the reader and the handler share while one file is read.
struct Reading {
    std::FILE* file;
    const std::string* path;
    Settings* settings;
    int line = 0;
    int reported = 0;  // the last line reported, so that each is reported once
};

void report(Reading& r, const std::string& what)
{
    // A line read_line has complained about gets no second note if take_entry refuses it too.
    if (r.reported == r.line) return;
    r.reported = r.line;
    note("%s:%d: %s", r.path->c_str(), r.line, what.c_str());
}

// Whether a line is one libinih takes: blank, a comment, a [section] or a
// name with '=' or ':'. A line it would not take is reported here, where its
// number is known, as libinih reports only the first.
bool well_formed(const char* line)
{
    while (*line == ' ' || *line == '\t') ++line;
    if (!*line || *line == '\n' || *line == '\r' || *line == ';' || *line == '#') return true;
    if (*line == '[') return std::strchr(line, ']') != nullptr;
    return std::strpbrk(line, "=:") != nullptr;
}

char* read_line(char* str, int num, void* stream)
{
    Reading& r = *static_cast<Reading*>(stream);
    char* got = std::fgets(str, num, r.file);
    if (!got) return nullptr;
    ++r.line;
    if (!well_formed(got)) {
        std::string what(1, '\'');
        what += excerpt(std::string(got, std::strcspn(got, "\r\n")));
        what += "': not 'name = value', a [section] or a comment";
        report(r, what);
    }
    return got;
}

int take_entry(void* user, const char* section, const char* name, const char* value)
{
    Reading& r = *static_cast<Reading*>(user);
    std::string why;
    if (!r.settings->set_from_file(section, name, value, &why))
        report(r, std::string(name) + " = " + excerpt(value) + ": " + why);
    return 1;
}

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Makes the folders on the way to `path`'s folder.
void make_folders_for(const std::string& path)
{
    // For /home/u/.config/deskvr/deskvr.conf this makes /home, /home/u, /home/u/.config and
    // /home/u/.config/deskvr, but not the file. Results are ignored, since mkdir also fails for a
    // folder that exists; a real failure shows when the file is saved.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

HostSwitches& host_switches()
{
    static HostSwitches switches;
    return switches;
}

std::string host_switches_help()
{
    return "Switches of every program on this PC:\n"
           "  --config FILE     the settings file to read (and to keep the window's place in)\n"
           "  --fullscreen      start in full screen\n"
           "  --print-config    print the settings in use, as a settings file holds them, and end\n";
}

std::string window_keys_help()
{
    return "In the window: F12 saves the picture into the capture folder, F11 starts and stops a recording,\n"
           "Pause stops the PC and goes on, Alt+Enter toggles full screen, Ctrl+G gives the mouse back from\n"
           "the mouse glove (and takes it again); closing the window asks the program to quit, closing it\n"
           "again within 2 s ends it. The window's size, place and full screen are kept in the settings file\n"
           "when the program ends.\n";
}

bool take_host_switches(int& argc, char** argv, HostSwitches* out, std::string* error)
{
    // Words that are not the host's slide down over those taken: {prog, --config, a.conf, -v}
    // becomes {prog, -v} with argc 2. After a false return argc is unchanged but words may have
    // moved, so argv is no longer to be used.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--fullscreen")) {
            out->fullscreen = true;
        } else if (!std::strcmp(a, "--print-config")) {
            out->print_config = true;
        } else if (!std::strcmp(a, "--config")) {
            // An empty name is refused because an empty config stands for no --config at all; a
            // next word that starts with dashes is taken as the file.
            if (i + 1 >= argc || !*argv[i + 1]) {
                *error = "--config: a settings file must follow";
                return false;
            }
            out->config = argv[++i];
        } else if (!std::strncmp(a, "--config=", 9)) {
            if (!a[9]) {
                *error = "--config=: a settings file must follow";
                return false;
            }
            out->config = a + 9;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argv[kept] = nullptr;
    argc = kept;
    return true;
}

std::string settings_file_path(const HostSwitches& switches)
{
    if (!switches.config.empty()) return switches.config;
    // An XDG_CONFIG_HOME that is not absolute is to be ignored.
    std::string base = env("XDG_CONFIG_HOME");
    if (base.empty() || base[0] != '/') {
        const std::string home = env("HOME");
        if (home.empty()) return "";
        base = home + "/.config";
    }
    return base + "/deskvr/deskvr.conf";
}

void read_settings_file(const std::string& path, bool must_exist, Settings* settings)
{
    std::string error;
    std::unique_ptr<std::FILE, FileCloser> f(open_regular_file(path, &error));
    if (!f) {
        // errno must still be as open_regular_file left it, so nothing that may change it can come
        // in between. Only a missing file that was not asked for by name passes in silence.
        if (must_exist || errno != ENOENT) note("%s: cannot read the settings file: %s", path.c_str(), error.c_str());
        return;
    }
    Reading r{f.get(), &path, settings};
    const int first_error = ini_parse_stream(read_line, &r, take_entry, &r);
    // A positive result is the number of the first bad line, which the callbacks have reported
    // already; a negative one is libinih's own failure.
    if (first_error < 0) note("%s: cannot read the settings file", path.c_str());
}

Settings load_settings(const HostSwitches& switches)
{
    Settings s;
    const std::string path = settings_file_path(switches);
    if (!path.empty()) read_settings_file(path, !switches.config.empty(), &s);
    s = Settings::parse([](const char* name) -> const char* { return std::getenv(name); }, s);
    if (switches.fullscreen) s.window.fullscreen = true;
    return s;
}

std::string with_window_section(const std::string& text, const Settings::Window& window)
{
    // Every line but those of the old [window] section, as they were.
    std::string out;
    bool in_window = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        at = end;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '[') {
            const size_t close = line.find(']', first);
            // Any other header ends the skipping, even one without its ']'. The name must match
            // exactly, so [ window ] is kept, and if there are several [window] sections each is
            // dropped.
            in_window = close != std::string::npos && line.substr(first + 1, close - first - 1) == "window";
        }
        if (!in_window) out += line;
    }
    // Leaves one newline at the end, so that the blank line put before [window] does not pile up
    // from run to run: "a=1" and "a=1\n\n" both become "a=1\n". The same window then gives the
    // same text, which lets remember_window skip the write.
    if (!out.empty() && out.back() != '\n') out += '\n';
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
    Settings place;
    place.window = window;
    const std::string full = place.as_file_text();
    if (!out.empty()) out += '\n';
    // Takes all from [window] to the end, so as_file_text has to write that section last; without
    // the marker substr would throw.
    out += full.substr(full.find("[window]"));
    return out;
}

bool remember_window(const std::string& path, const Settings::Window& window)
{
    std::string text, error;
    if (std::unique_ptr<std::FILE, FileCloser> f(open_regular_file(path, &error)); f) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
        // fread gives 0 at the end and on an error alike. Going on after an error would save a
        // shortened text over the user's settings.
        if (std::ferror(f.get())) {
            note("%s: cannot read the settings file; the window's place is not kept", path.c_str());
            return false;
        }
    } else if (errno != ENOENT) {
        note("%s: %s; the window's place is not kept", path.c_str(), error.c_str());
        return false;
    } else {
        make_folders_for(path);
    }
    const std::string updated = with_window_section(text, window);
    if (updated == text) return true;
    SaveFile* save = save_start(path.c_str(), false);
    if (!save) {
        note("%s: cannot be written; the window's place is not kept", path.c_str());
        return false;
    }
    const bool written = std::fwrite(updated.data(), 1, updated.size(), save_stream(save)) == updated.size();
    // Called after a short write as well, with false, so that the save is ended either way.
    if (!save_finish(save, written)) {
        note("%s: cannot be written; the window's place is not kept", path.c_str());
        return false;
    }
    return true;
}

}  // namespace pc
