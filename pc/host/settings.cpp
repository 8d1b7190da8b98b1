/*
 * Holds the DESKVR settings as rows of one table, each with a name, help texts, a setter and a
 * printer; reading, writing and documenting all loop over those rows. Environment variables and
 * file entries go through the same setters, which store a usable value even when they return false
 * with a reason. parse writes over a copy of its base, so a base filled from the file yields to
 * the variables. The window's size and place are not in the table: set_from_file and as_file_text
 * treat them by hand and have to change together. choose_pace works from the finished settings.
 */
#include "pc/host/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/host/notes.h"
#include "pc/host/serial_open.h"

namespace pc {

namespace {

// Looks at the first character only; whether such a device exists is not checked here.
bool is_device_path(const char* v) { return v[0] == '/'; }

// Returns false so that a setter can end in `test || fail(why, ...)`, which writes the reason only
// when the test failed.
bool fail(std::string* why, const char* what)
{
    *why = what;
    return false;
}

// A word of `words` ("window|headless") chosen by `value`: its index, or -1.
int word_index(const char* value, const char* words)
{
    int i = 0;
    for (const char* p = words;; ++i) {
        const char* bar = std::strchr(p, '|');
        const size_t n = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
        // The lengths are compared first, so a prefix such as "win" does not match "window", and
        // an empty value matches no word.
        if (std::strlen(value) == n && !std::strncmp(value, p, n)) return i;
        if (!bar) return -1;
        p = bar + 1;
    }
}

// The index-th word of `words`.
std::string word_at(const char* words, int index)
{
    // Steps over `index` bars: for "gif|mp4|webm" and 2, p ends on "webm". An index past the last
    // word gives "".
    const char* p = words;
    for (int i = 0; i < index && p; ++i) {
        p = std::strchr(p, '|');
        if (p) ++p;
    }
    if (!p) return "";
    const char* bar = std::strchr(p, '|');
    return bar ? std::string(p, static_cast<size_t>(bar - p)) : std::string(p);
}

// Takes the whole string as one decimal number or leaves `*out` alone. The empty check is needed
// because strtol turns "" into 0 with nothing left over. errno catches overflow, and the range
// test runs on the long, before it is narrowed to int.
bool parse_int(const std::string& value, int lo, int hi, int* out)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || errno || *end || n < lo || n > hi) return false;
    *out = static_cast<int>(n);
    return true;
}

// The order of words in each list is the order of the matching enum in Settings, because set_word
// casts the index to the enumerator and the printers cast it back: "smooth" is 2, Filter::smooth.
// A word added to a list has to be added at the same place in its enum.
constexpr const char* video_words = "auto|window|headless";
constexpr const char* filter_words = "sharp|nearest|smooth";
constexpr const char* clock_words = "auto|real|virtual";
constexpr const char* stereo_words = "alternate|anaglyph|sbs";
constexpr const char* record_words = "gif|mp4|webm";
constexpr const char* screenshot_words = "shown|page";

// A setting that is one of `words` ("a|b|c"), kept as the enumerator of
// that index; any other word takes `fallback` and says `text`.
template <typename E>
bool set_word(E& field, const char* v, const char* words, E fallback, const char* text, std::string* why)
{
    const int i = word_index(v, words);
    field = i < 0 ? fallback : static_cast<E>(i);
    return i >= 0 || fail(why, text);
}

bool set_com(std::string& com, const char* v, std::string* why)
{
    if (!std::strcmp(v, "serbox") || !std::strcmp(v, "none") || !std::strcmp(v, "pty") ||
        !std::strcmp(v, "webserial") || is_device_path(v)) {
        com = v;
        return true;
    }
    // A mistyped COM1 therefore ends with nothing attached, not with its default, serbox.
    com = "none";
    return fail(why, "not serbox, none, pty, webserial or a device path; nothing attached");
}

std::string format_seconds(double t)
{
    // %g drops trailing zeros and keeps six significant digits: 90 is written "90", and 1e6, the
    // largest timeout taken, "1e+06", which strtod reads back.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", t);
    return buf;
}

// Undoes the split in the WORLDS setter, whose folders never contain a `:`.
std::string join_folders(const std::vector<std::string>& folders)
{
    std::string out;
    for (const std::string& f : folders) out += (out.empty() ? "" : ":") + f;
    return out;
}

// Row order is also the order of the file text, the help and the manual list, and of the notes
// parse prints. The setters and printers capture nothing, which lets them be stored as plain
// function pointers in a constexpr table. A setter has to leave its field usable when it returns
// false, since parse then only reports the reason.
constexpr SettingInfo table[] = {
    {"VIDEO", "`window`, `headless`",
     "`window` when a display can be opened and SDL2 is built in, else `headless`, with a one-line note",
     [](Settings& s, const char* v, std::string* why) {
         return set_word(s.video, v, video_words, Settings::Video::automatic,
                         "not 'window' or 'headless'; choosing by itself", why);
     },
     [](const Settings& s) { return word_at(video_words, static_cast<int>(s.video)); }},
    {"SCALE", "whole window factor of the picture's 4:3 shape, 1 to 16, kept to what the desktop holds (with a note)",
     "the largest that fits 80 % of the desktop",
     [](Settings& s, const char* v, std::string* why) {
         // Zero comes first: parse_int writes only on success, so `auto` and a refused value such
         // as "17" both leave the automatic choice.
         s.scale = 0;
         return !std::strcmp(v, "auto") || parse_int(v, 1, 16, &s.scale) ||
                fail(why, "not a whole number from 1 to 16; choosing by itself");
     },
     [](const Settings& s) { return s.scale ? std::to_string(s.scale) : std::string("auto"); }},
    {"FILTER", "`sharp` (whole pixels, then a smooth fit to the window), `nearest`, `smooth`", "`sharp`",
     [](Settings& s, const char* v, std::string* why) {
         return set_word(s.filter, v, filter_words, Settings::Filter::sharp,
                         "not sharp, nearest or smooth; using sharp", why);
     },
     [](const Settings& s) { return word_at(filter_words, static_cast<int>(s.filter)); }},
    {"COM1",
     "`serbox` (simulated glove box), `none`, `pty`, a device path (opened again when it comes back); in the browser "
     "`webserial`",
     "`serbox`",
     [](Settings& s, const char* v, std::string* why) { return set_com(s.com[0], v, why); },
     [](const Settings& s) { return s.com[0]; }},
    {"COM2", "as COM1", "`none`",
     [](Settings& s, const char* v, std::string* why) { return set_com(s.com[1], v, why); },
     [](const Settings& s) { return s.com[1]; }},
    {"LPT1", "`glove` (simulated glove), `none`, a ppdev device path", "`glove`",
     [](Settings& s, const char* v, std::string* why) {
         if (!std::strcmp(v, "glove") || !std::strcmp(v, "none") || is_device_path(v)) {
             s.lpt1 = v;
             return true;
         }
         s.lpt1 = "none";
         return fail(why, "not glove, none or a device path; nothing attached");
     },
     [](const Settings& s) { return s.lpt1; }},
    {"GLOVE",
     "`wave`, `still`, `none` (no glove plugged in, on the box or the parallel port), `file:PATH` (one sample "
     "per line: x y z rot fingers keys), `gamepad`, `mouse` (a pad or the mouse moves the glove; Ctrl+G gives "
     "the mouse back)",
     "`wave`",
     [](Settings& s, const char* v, std::string* why) {
         // v[5] is the character after `file:`, so `file:` with no path is refused.
         if (word_index(v, "wave|still|none|gamepad|mouse") >= 0 || (!std::strncmp(v, "file:", 5) && v[5])) {
             s.glove = v;
             return true;
         }
         s.glove = "wave";
         return fail(why, "not wave, still, none, gamepad, mouse or file:PATH; using wave");
     },
     [](const Settings& s) { return s.glove; }},
    {"SCRIPT", "path of an input script", "none",
     [](Settings& s, const char* v, std::string*) {
         // Any text is taken; the path is not checked here.
         s.script = v;
         return true;
     },
     [](const Settings& s) { return s.script; }},
    {"TIMEOUT", "seconds after which the PC ends the program with status 124", "none",
     [](Settings& s, const char* v, std::string* why) {
         char* end = nullptr;
         errno = 0;
         const double t = std::strtod(v, &end);
         // !(t > 0) also refuses NaN, which t <= 0 would let through, and the upper limit refuses
         // "inf". Zero is refused as well, being the stored value for no timeout.
         if (errno || *end || !(t > 0) || t > 1e6) {
             s.timeout_s = 0;
             return fail(why, "not a number of seconds; no timeout");
         }
         s.timeout_s = t;
         return true;
     },
     [](const Settings& s) { return s.timeout_s > 0 ? format_seconds(s.timeout_s) : std::string(); }},
    {"CLOCK", "`real`, `virtual`: how the PC's clock is paced",
     "`virtual` headless with a script and nothing outside attached, else `real`",
     [](Settings& s, const char* v, std::string* why) {
         return set_word(s.clock, v, clock_words, Settings::Clock::automatic,
                         "not 'real' or 'virtual'; choosing by itself", why);
     },
     [](const Settings& s) { return word_at(clock_words, static_cast<int>(s.clock)); }},
    {"STEREO", "how a stereo program is shown: `alternate`, `anaglyph`, `sbs`", "`anaglyph`",
     [](Settings& s, const char* v, std::string* why) {
         return set_word(s.stereo, v, stereo_words, Settings::Stereo::anaglyph,
                         "not alternate, anaglyph or sbs; using anaglyph", why);
     },
     [](const Settings& s) { return word_at(stereo_words, static_cast<int>(s.stereo)); }},
    {"WORLDS",
     "folders, separated by `:`, searched after the current one for the files the programs open by name; "
     "then the installed worlds, then the source tree's `worlds/`",
     "none",
     [](Settings& s, const char* v, std::string*) {
         // Starts empty so that a variable replaces the folders of the base instead of adding to
         // them.
         s.worlds.clear();
         for (const char* p = v; *p;) {
             const char* colon = std::strchr(p, ':');
             const size_t n = colon ? static_cast<size_t>(colon - p) : std::strlen(p);
             // Empty pieces are skipped: "a::b:" gives a and b.
             if (n) s.worlds.emplace_back(p, n);
             // Steps over the colon only when there was one; after the last piece p has to stop on
             // the terminating zero that ends the loop.
             p += n + (colon ? 1 : 0);
         }
         return true;
     },
     [](const Settings& s) { return join_folders(s.worlds); }},
    {"CAPTURES", "folder for F12 pictures and F11 recordings", "`deskvr` in the XDG pictures folder",
     [](Settings& s, const char* v, std::string*) {
         s.captures = v;
         return true;
     },
     [](const Settings& s) { return s.captures; }},
    {"RECORD",
     "what F11 records: `gif` (the VGA's own colours at the programs' frame times), `mp4`, `webm` (4:3 video)",
     "`gif`",
     [](Settings& s, const char* v, std::string* why) {
         return set_word(s.record, v, record_words, Settings::Record::gif, "not gif, mp4 or webm; using gif", why);
     },
     [](const Settings& s) { return word_at(record_words, static_cast<int>(s.record)); }},
    {"SCREENSHOT", "what F12 saves: `shown` (the picture as the window shows it), `page` (the PC's page)", "`shown`",
     [](Settings& s, const char* v, std::string* why) {
         return set_word(s.screenshot, v, screenshot_words, Settings::Screenshot::shown,
                         "not shown or page; using shown", why);
     },
     [](const Settings& s) { return word_at(screenshot_words, static_cast<int>(s.screenshot)); }},
};

// "VIDEO" as the file names it: "video".
std::string file_name(const char* name)
{
    // Changes only A to Z, whatever the locale, so the digit in "COM1" stays and the result is
    // "com1".
    std::string out(name);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// Text with its backticks taken out, for the terminal.
std::string plain(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '`') out += *p;
    return out;
}

// Text folded at `width` columns, every line after the first indented.
std::string folded(const std::string& text, size_t first, size_t indent, size_t width)
{
    std::string out;
    size_t column = first;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the space before the word: at width 100, a word of 10 letters still fits at
        // column 89 but moves down at 90. A word already at the indent is placed however long it
        // is, as a new line would gain it no room.
        if (column > indent && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > first || (column == first && !out.empty())) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        at = end + 1;
    }
    return out;
}

// Text for roff: backticked words bold, hyphens and backslashes escaped.
std::string roff(const char* text)
{
    std::string out;
    // Backticks toggle this, so each text in the table needs them in pairs, or the bold runs on
    // into what follows.
    bool bold = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '`') {
            out += bold ? "\\fR" : "\\fB";
            bold = !bold;
        } else if (*p == '-') {
            out += "\\-";
        } else if (*p == '\\') {
            out += "\\e";
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

// The span stays valid for the whole run, as the table is static.
std::span<const SettingInfo> setting_table() { return table; }

Settings Settings::parse(const char* (*lookup)(const char* name), const Settings& base)
{
    Settings s = base;
    for (const SettingInfo& info : table) {
        const std::string name = std::string("DESKVR_") + info.name;
        const char* v = lookup(name.c_str());
        // An empty variable counts as unset and keeps the base's value. A bad one does not: with
        // `headless` in the base, DESKVR_VIDEO=foo gives automatic, since the setter stores its
        // fallback before it returns false.
        if (!v || !*v) continue;
        std::string why;
        if (!info.set(s, v, &why)) note("%s='%s': %s", name.c_str(), v, why.c_str());
    }
    return s;
}

Settings Settings::parse(const char* (*lookup)(const char* name)) { return parse(lookup, Settings{}); }

Settings Settings::from_environment()
{
    // The lambda is there for the type: getenv returns char*, and a pointer to it does not convert
    // to a pointer to a function returning const char*.
    return parse([](const char* name) -> const char* { return std::getenv(name); });
}

bool Settings::set_from_file(const std::string& section, const std::string& name, const std::string& value,
                             std::string* why)
{
    if (section.empty()) {
        for (const SettingInfo& info : table) {
            // The match is exact and in lower case, so `VIDEO` in a file is an unknown name.
            if (file_name(info.name) != name) continue;
            // An empty value leaves the default, as an empty variable does.
            return value.empty() || info.set(*this, value.c_str(), why);
        }
        return fail(why, "not a setting's name");
    }
    if (section != "window") return fail(why, "not a section of the settings file (only [window])");
    // Null means the name is not one of the four numbers, and `fullscreen` is tried next.
    int* whole = name == "width" ? &window.width : name == "height" ? &window.height
               : name == "x"     ? &window.x
               : name == "y"     ? &window.y
                                 : nullptr;
    if (whole) {
        const bool size = name == "width" || name == "height";
        // A size starts at 1, because 0 stands for one not chosen yet. Positions may be negative,
        // as for a window partly off the left or top edge.
        if (!parse_int(value, size ? 1 : -100000, 100000, whole)) {
            *whole = 0;
            // One bad dimension drops both, since a size is of use only as a pair: a width of 800
            // followed by a bad height leaves 0 by 0.
            if (size) window.width = window.height = 0;
            return fail(why, size ? "not a size in pixels; chosen for the picture"
                                  : "not a position; placed by itself");
        }
        // A flag has to tell that a position is known, because 0 is a real coordinate.
        if (!size) window.placed = true;
        return true;
    }
    if (name == "fullscreen") {
        // `no` is 0 and `yes` is 1; any other word gives -1, which also leaves fullscreen off, as
        // the reason says.
        const int i = word_index(value.c_str(), "no|yes");
        window.fullscreen = i == 1;
        return i >= 0 || fail(why, "not yes or no; in a window");
    }
    return fail(why, "not width, height, x, y or fullscreen");
}

std::string Settings::as_file_text() const
{
    std::string out;
    // A setting without a value, such as no script or no timeout, prints as a name with nothing
    // after the equals sign. set_from_file accepts an empty value and changes nothing, so such a
    // line can be read back.
    for (const SettingInfo& info : table) out += file_name(info.name) + " = " + info.show(*this) + "\n";
    out += "\n[window]\n";
    // A size of 0 is left out because set_from_file would refuse it.
    if (window.width > 0 && window.height > 0)
        out += "width = " + std::to_string(window.width) + "\nheight = " + std::to_string(window.height) + "\n";
    if (window.placed) out += "x = " + std::to_string(window.x) + "\ny = " + std::to_string(window.y) + "\n";
    out += std::string("fullscreen = ") + (window.fullscreen ? "yes" : "no") + "\n";
    return out;
}

std::string settings_help()
{
    std::string out;
    for (const SettingInfo& info : table) {
        std::string head = std::string("  DESKVR_") + info.name;
        // Pads the name to 18 columns, the indent of the folded lines, and keeps at least one
        // space. With its two leading spaces DESKVR_VIDEO is 14 long and grows to 18;
        // DESKVR_SCREENSHOT is 19 and grows to 20, so its text starts two columns further right.
        head.resize(std::max<size_t>(head.size() + 1, 18), ' ');
        out += head + folded(plain(info.values) + " (default: " + plain(info.fallback) + ")", head.size(), 18, 100) +
               "\n";
    }
    return out;
}

std::string settings_markdown()
{
    // The texts go into the cells unescaped, so a `|` in one of them would split its cell. Their
    // backticks stay, as Markdown's own marks for code.
    std::string out = "| Variable | In the file | Values | Default |\n|---|---|---|---|\n";
    for (const SettingInfo& info : table)
        out += std::string("| `DESKVR_") + info.name + "` | `" + file_name(info.name) + "` | " + info.values + " | " +
               info.fallback + " |\n";
    return out;
}

std::string settings_roff()
{
    // TP makes the next line the tag, and BR alternates bold and roman, which sets the variable
    // bold and the file name in brackets plain. The values text begins an output line, so one
    // starting with a dot or an apostrophe would be read as a request.
    std::string out;
    for (const SettingInfo& info : table)
        out += std::string(".TP\n.BR DESKVR_") + info.name + " \" (" + file_name(info.name) + ")\"\n" +
               roff(info.values) + ".\nDefault: " + roff(info.fallback) + ".\n";
    return out;
}

Timeline::Pace choose_pace(const Settings& s, bool headless, bool script)
{
    // An explicit clock wins before the ports or the glove are looked at.
    if (s.clock == Settings::Clock::real) return Timeline::Pace::real;
    if (s.clock == Settings::Clock::virtual_time) return Timeline::Pace::virtual_time;
    // For a headless run with a script, the default ports and the `wave` glove give virtual time.
    // Changing COM1 to `pty` makes `outside` true and gives real time, because the other end of
    // that line does not follow the PC's clock.
    const bool outside = serial_setting_is_outside(s.com[0]) || serial_setting_is_outside(s.com[1]) ||
                         (s.lpt1 != "glove" && s.lpt1 != "none") || s.glove == "gamepad" || s.glove == "mouse";
    return headless && script && !outside ? Timeline::Pace::virtual_time : Timeline::Pace::real;
}

}  // namespace pc
