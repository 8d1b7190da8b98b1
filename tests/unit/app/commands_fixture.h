// A viewer ready for its commands: display mode, an empty world, the start-up
// view and orbit, a scratch folder as the working folder; and ways to read
// the panels the commands leave on the screen.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demo/devices/mouse.h"
#include "demo/devices/pointer.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/render.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/glyphs.h"
#include "tests/scratch_dir.h"
#include "viewer_start.h"

namespace cmdtest {

using namespace viewer;

namespace fs = std::filesystem;

constexpr uint8_t panel_color = 4, text_color = 14;

inline uint8_t pixel(int page, int x, int y)
{
    return pc::Machine::get().vga().plane(x & 3, static_cast<uint16_t>(16000 * page + 80 * y + x / 4));
}

inline std::vector<uint8_t> page_pixels(int page)
{
    std::vector<uint8_t> p(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) p[static_cast<size_t>(y * 320 + x)] = pixel(page, x, y);
    return p;
}

// The page the panels go to: the current drawing page.
inline int draw_page() { return dpaddr / 16000; }

// Markers of cells that hold no panel text.
constexpr char not_panel = '\x01', unknown_glyph = '\x02';

// The character in the 8x8 cell at (x, y): text pixels in colour 14 on the
// panel colour; not_panel or unknown_glyph otherwise.
inline char cell_char(int page, int x, int y)
{
    if (x < 0 || x > 312 || y < 0 || y > 192) return not_panel;
    uint64_t bits = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const uint8_t p = pixel(page, x + c, y + r);
            if (p == text_color) bits |= uint64_t{0x80} >> c << (8 * (7 - r));
            else if (p != panel_color) return not_panel;
        }
    return test_glyphs::char_of(bits, unknown_glyph);
}

// n characters of panel text from (x, y).
inline std::string text_at(int page, int x, int y, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += cell_char(page, x + 8 * i, y);
    return s;
}

// Where neatbox puts the content of a panel w pixels wide.
inline int content_x(int w)
{
    const int left = 160 - w / 2;
    return left < 0 ? 0 : (left & 0xFF8);
}

inline std::string trim_right(std::string s)
{
    const size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// The line of the message panel (popmsg) on top: the panel whose left
// margin, text, right margin and shadow fit its width.
inline std::string message(int page = draw_page())
{
    for (int n = 1; n <= 36; ++n) {
        const int x = content_x(8 * n + 16);
        const std::string text = text_at(page, x + 8, 96, n);
        if (text.find_first_of("\x01\x02") != std::string::npos) continue;
        if (cell_char(page, x, 96) != ' ' || cell_char(page, x + 8 * n + 8, 96) != ' ') continue;
        if (cell_char(page, x + 8 * n + 16, 96) != not_panel) continue;
        return text;
    }
    return "(no message)";
}

// The line of a prompt panel (askfor) for a prompt of p characters and an
// answer of at most maxlen.
inline std::string prompt(int p, int maxlen, int page = draw_page())
{
    return trim_right(text_at(page, content_x(8 * (p + maxlen) + 10), 91, p + maxlen));
}

// Line i of a panel of n lines (poptext) whose longest line has `width`
// characters.
inline std::string panel_line(int i, int n, int width, int page = draw_page())
{
    return trim_right(text_at(page, content_x(8 * width), 100 - 4 * n + 8 * i, width));
}

inline pc::Keyboard& keyboard() { return pc::Machine::get().keyboard(); }

inline uint16_t named(const char* name) { return pc::named_key_code(name, 0); }

// Keys for the commands to read, in order: characters, or named keys
// written in angle brackets ("<Enter>").
inline void keys(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint16_t code;
        if (text[i] == '<') {
            const size_t end = text.find('>', i);
            code = named(text.substr(i + 1, end - i - 1).c_str());
            i = end;
        } else {
            code = pc::char_key_code(text[i], 0);
        }
        ASSERT_NE(code, 0);
        ASSERT_TRUE(keyboard().push(code)) << "type-ahead buffer full";
    }
}

// One key command as the main loop runs it.
inline void press(int key)
{
    vs.repeat_key = static_cast<uint16_t>(key);
    do_key(key);
    vs.last_key = vs.repeat_key;
}

inline int world_count()
{
    int n = 0;
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) ++n;
    return n;
}

// A cube of half size r centred at (x, y, z), all faces in one colour word.
inline std::string cube_plg(const char* name, int r, int x, int y, int z, unsigned color)
{
    std::ostringstream s;
    s << name << " 8 6\n";
    for (int i = 0; i < 8; ++i)
        s << (x + ((i & 4) ? r : -r)) << ' ' << (y + ((i & 2) ? r : -r)) << ' ' << (z + ((i & 1) ? r : -r)) << '\n';
    // Faces wound to face outwards.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    char word[8];
    std::snprintf(word, sizeof word, "0x%04X", color);
    for (const auto& f : faces) s << word << " 4 " << f[0] << ' ' << f[1] << ' ' << f[2] << ' ' << f[3] << '\n';
    return s.str();
}

// Files may grow to `bytes` at most while it lives; writes beyond fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit l = old_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

    // Whether the system keeps to the limit (a build without one, the
    // browser's under node, lets every write through).
    static bool works()
    {
        static const bool kept = [] {
            std::FILE* f = std::tmpfile();
            if (!f) return false;
            bool refused;
            {
                FileSizeLimit limit(16);
                const char bytes[64] = {};
                refused = std::fwrite(bytes, 1, sizeof bytes, f) != sizeof bytes || std::fflush(f) != 0;
            }
            std::fclose(f);
            return refused;
        }();
        return kept;
    }

private:
    rlimit old_;
    void (*old_handler_)(int);
};
#define SKIP_UNLESS_FILE_SIZE_LIMITS() \
    if (!FileSizeLimit::works()) GTEST_SKIP() << "this build has no file-size limit to make a write fail"

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratch_dir("commands-test");
        old_dir = fs::current_path();
        fs::current_path(dir);

        ASSERT_EQ(enter_graphics(), 0);
        setup_render();
        start_viewer_state(new_objlist());
        set_readseg_seglist(nullptr, 0);
        set_loadplg_colormap(nullptr, 0);
        set_loadplg_depthsort(0);
        keyboard().clear();
        pc::Machine::get().mouse().set_present(false);
        refresh_display();
    }
    void TearDown() override
    {
        std::vector<SEGMENT*> roots;
        while (OBJECT* o = first_in_objlist(vs.views.world_list)) {
            remove_from_objlist(vs.views.world_list, o);
            if (SEGMENT* s = static_cast<SEGMENT*>(get_object_owner(o))) {
                SEGMENT* root = find_root_segment(s);
                if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
            }
            delete_obj(o);
        }
        for (SEGMENT* r : extra_roots)
            if (std::find(roots.begin(), roots.end(), r) == roots.end()) roots.push_back(r);
        for (SEGMENT* r : roots) delete_segment(r, nullptr);
        del_objlist(vs.views.world_list);
        vs.views.world_list = nullptr;
        EXPECT_TRUE(keyboard().empty()) << "keys left unread";
        keyboard().clear();
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }

    void file(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string read(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The objects of PLG text, each in the world with a root segment of its
    // own, as the load command puts them there; the last one is returned.
    OBJECT* add_objects(const std::string& plg)
    {
        std::FILE* f = std::tmpfile();
        std::fputs(plg.c_str(), f);
        std::rewind(f);
        OBJECT* last = nullptr;
        set_loadplg_offset(0, 0, 0);
        set_loadplg_scale(1, 1, 1);
        while (OBJECT* o = load_plg(f)) {
            add_to_objlist(vs.views.world_list, o);
            SEGMENT* s = new_seg(nullptr);
            seg_setrep(s, o);
            set_object_owner(o, s);
            update_segment(s);
            extra_roots.push_back(s);
            last = o;
        }
        std::fclose(f);
        return last;
    }
    // A figure read from text (the file's outer block becomes the root); its
    // objects go into the world.
    SEGMENT* add_figure(const std::string& text)
    {
        std::FILE* f = std::tmpfile();
        std::fputs(text.c_str(), f);
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF && c != '{';) {}
        set_readseg_objlist(vs.views.world_list);
        SEGMENT* root = readseg(f, nullptr);
        std::fclose(f);
        update_segment(root);
        extra_roots.push_back(root);
        return root;
    }
    static SEGMENT* owner(const OBJECT* o) { return static_cast<SEGMENT*>(get_object_owner(o)); }
    static void select(OBJECT* o)
    {
        set_obj_flags(o, static_cast<uint8_t>(get_obj_flags(o) | OBJ_HIGHLIGHTED));
        highlight_obj(o);
    }

    fs::path dir, old_dir;
    std::vector<SEGMENT*> extra_roots;  // the trees made here, also when they carry no object any more
};

}  // namespace cmdtest
