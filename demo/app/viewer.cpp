// demo's spine: start-up, command line, main loop, getkey and wrap.
#include "demo/app/viewer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/devices/mouse.h"
#include "demo/devices/sgsppt.h"
#include "demo/render/render.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "pc/pc.h"
#include "pc/stereo_viewer.h"
#include "pc/usage.h"

int16_t running = 1;
int16_t redraw = 1;
int16_t review = 1;
int16_t stereo_off = 1;
int16_t mirror = 1;
int16_t swap_eyes = 0;
int16_t have_mouse = 0;
int16_t have_joystick = 0;
int16_t fancy_background = 1;
int16_t reflection_pool = 1;
int16_t have_logo = 0;
int16_t show_logo = 0;
const char* progname = "demo     ";
STEREO default_stereo = {700, 240, 320, 55, 700, 10 << 16};
// rs232_port_adr belongs to the glasses' switch (demo/devices/sgsppt).

VIEW default_view = [] {
    VIEW v{};
    v.eye_x = 0;
    v.eye_y = 0;
    v.eye_z = -1000;
    v.zoom = 9 << 16;
    v.light_x = 1000;
    v.light_y = 15000;
    v.light_z = -5000;
    v.left = 0;
    v.right = 319;
    v.top = 0;
    v.bottom = 200;
    v.hither = 1;
    v.yon = 100000;
    v.aspect = 0xCCCC;
    return v;
}();
VIEW main_view;
VIEW* current_view = &main_view;
VIEW left_view, right_view;
OBJLIST* world_list = nullptr;
int32_t orbit_center[3] = {0, 0, 0};
int32_t orbit_distance = 0;
int32_t orbit_pan = 0, orbit_tilt = 0, orbit_roll = 0;
int16_t light_offset[3] = {1000, 15000, -5000};
int16_t display_page = 0;
int32_t move_unit = 10;
int16_t step_size = 5;
uint16_t last_key = 0, repeat_key = 0;

int16_t use_parallel_glove = 0;
int16_t use_serbox = 1;
int16_t glove_deglitch = 1;
int16_t glove_misses = 0;
const char* hand_file = "hand.fig";
SEGMENT* hand_root = nullptr;
SEGMENT* hand_segs[HAND_SEGS] = {};

int16_t band_wave[BAND_WAVE] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

const char* const credits_text[CREDITS_LINES + 1] = {
    "",
    "deskvr demo: a desktop virtual reality world viewer",
    "",
    "This program, its libraries and its sample worlds come with the",
    "deskvr project; get its source code from the project's repository",
    "and build it with CMake as its README says.",
    "",
    "To use a Power Glove, plug it into a glove interface box and the box",
    "into the first serial port (19200 bit/s); name the port's device in",
    "DESKVR_COM1, or leave it unset for the built-in simulated box.",
    "A glove on the parallel port is read with the -g switch.",
    "",
    "Questions about the glove interface: ask on the deskvr issue tracker.",
    "Thank you for visiting the world of deskvr!",
    nullptr,
};

namespace {

int32_t long_value(const char* word)
{
    const long n = std::strtol(word, nullptr, 10);
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

// A value switch's word that is not wholly a number is still read as the
// switch table says (its leading number, else 0), with a warning.
void check_value(const char* sw, const char* value, bool whole)
{
    char* end = nullptr;
    if (whole) (void)std::strtol(value, &end, 10);
    else (void)std::strtod(value, &end);
    if (end != value && *end == 0) return;
    if (whole)
        std::fprintf(stderr, "Switch '%s': '%s' is not a whole number; read as %ld\n", sw, value,
                     static_cast<long>(long_value(value)));
    else
        std::fprintf(stderr, "Switch '%s': '%s' is not a number; read as %g\n", sw, value, std::atof(value));
}

// After a change of the stereo set-up or the view window.
void views_changed()
{
    compute_view_factors(current_view);
    compute_orbit_distance();
}

// Whether the mirror switch was given: stereo then keeps the mirror viewer
// wherever the two switches stand on the line.
bool mirror_switch = false;

constexpr const char* usage_text =
    "Usage: demo [switches] [files]\n"
    "Shows and edits a world of PLG objects (names holding .plg) and figure files, with the glove's hand.\n"
    "Switches begin with - or /; only their first letter counts, in either case:\n"
    "  -1, -2       shutter glasses on the first or second serial port\n"
    "  -3           stereo: two eye pictures per frame (with -m: side by side for a mirror viewer)\n"
    "  -a, -p       sorting mode of the objects loaded after it: 2 (-a) or 0 (-p); else 0x300\n"
    "  -c N         screen distance of the stereo set-up (whole number)\n"
    "  -e N         eye spacing (whole number)\n"
    "  -s X         world scale (real number)\n"
    "  -g           the glove on the parallel port\n"
    "  -i           the glove through the glove box on the first serial port (on by default)\n"
    "  -m           mirror viewer;  -o  one picture per frame;  -r  swap the eyes\n"
    "  --help, --version\n"
    "Keys: ? shows the help of the keys; Esc or Q and then Y quits.\n";

// Handles switch word argv[i]; returns the index of the last word used.
int do_switch(int argc, char* argv[], int i)
{
    const char* word = argv[i];
    const bool has_value = i + 1 < argc;
    switch (std::toupper(static_cast<unsigned char>(word[1]))) {
    case '1': rs232_port_adr = 0x3FC; break;
    case '2': rs232_port_adr = 0x2FC; break;
    case '3':
        // Stereo: shutter glasses, or the mirror viewer with M.
        stereo_off = 0;
        if (!mirror_switch) mirror = 0;
        break;
    case 'A': default_depth_sort = 2; break;
    case 'P': default_depth_sort = 0; break;
    case 'G': use_parallel_glove = 1; break;
    case 'I': use_serbox = 1; break;
    case 'O':
        stereo_off = 1;
        mirror = 1;
        break;
    case 'R': swap_eyes = 1; break;
    case 'M':
        mirror = 1;
        mirror_switch = true;
        default_stereo.screen_distance = 200;
        default_stereo.screen_width = 120;
        default_stereo.screen_pixels = 160;
        default_stereo.convergence = 700;
        current_view->right = 159;
        views_changed();
        break;
    case 'C':
        if (!has_value) {
            std::fprintf(stderr, "Switch '%s' ignored: it needs a value\n", word);
            break;
        }
        check_value(word, argv[i + 1], true);
        default_stereo.screen_distance = long_value(argv[++i]);
        views_changed();
        break;
    case 'E':
        if (!has_value) {
            std::fprintf(stderr, "Switch '%s' ignored: it needs a value\n", word);
            break;
        }
        check_value(word, argv[i + 1], true);
        default_stereo.eye_spacing = long_value(argv[++i]);
        break;
    case 'S':
        if (!has_value) {
            std::fprintf(stderr, "Switch '%s' ignored: it needs a value\n", word);
            break;
        }
        check_value(word, argv[i + 1], false);
        default_stereo.world_scale = float_to_long(std::atof(argv[++i]) * 65536.0);
        views_changed();
        break;
    default:
        // Not a switch of ours: ignored, but said, so that a typo is seen.
        std::fprintf(stderr, "Switch '%s' ignored: no such switch\n", word);
        break;
    }
    return i;
}

// An absolute path ("/home/me/world.plg") would read as a switch: a word
// that starts with '/', holds another '/' and names a file that can be read
// is a file.
bool is_path_argument(const char* word)
{
    if (word[0] != '/' || !std::strchr(word + 1, '/')) return false;
    std::FILE* f = open_for_reading(word, "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void place_loaded_object(OBJECT* obj)
{
    if (!adopt_loaded_object(obj)) std::fprintf(stderr, "Warning: out of memory while loading an object\n");
}

bool carries_objects(const SEGMENT* s)
{
    if (s->rep) return true;
    for (const SEGMENT* c = s->child; c; c = c->sibling)
        if (carries_objects(c)) return true;
    return false;
}

void load_file_argument(const char* name)
{
    std::FILE* in = open_for_reading(name, "r");
    if (!in) {
        std::fprintf(stderr, "Could not open '%s'\n", name);
        return;
    }
    if (std::strstr(name, ".plg")) {
        set_loadplg_offset(0, 0, 0);
        set_loadplg_scale(1.0f, 1.0f, 1.0f);
        while (OBJECT* obj = load_plg(in)) place_loaded_object(obj);
        if (load_err) {
            std::fprintf(stderr, "Load error: %d\n", load_err);
            getkey();
        }
    } else {
        set_readseg_objlist(world_list);
        SEGMENT* root = readseg(in, nullptr);
        if (!root) std::fprintf(stderr, "Could not open '%s'\n", name);
        else if (!carries_objects(root)) delete_segment(root, nullptr);  // nothing would ever show or reach it
        else update_segment(root);
    }
    std::fclose(in);
}

void load_hand()
{
    std::FILE* in = open_for_reading(hand_file, "r");
    if (!in) {
        std::fprintf(stderr, "Could not open '%s'\n", hand_file);
        return;
    }
    set_readseg_objlist(world_list);
    set_readseg_seglist(hand_segs, HAND_SEGS);
    hand_root = readseg(in, nullptr);
    if (!hand_root) std::fprintf(stderr, "Bad glove figure file!");
    else update_segment(hand_root);
    std::fclose(in);
}

}  // namespace

// Gives a loaded object a place in the world and a segment of its own, and
// raises move_unit to a fifth of its size. False when no segment could be
// made: the object then stays in the world without owner.
bool adopt_loaded_object(OBJECT* obj)
{
    add_to_objlist(world_list, obj);
    SEGMENT* s = new_seg(nullptr);
    if (s) {
        seg_setrep(s, obj);
        update_segment(s);
    }
    set_object_owner(obj, s);
    int32_t x, y, z;
    const int32_t unit = object_bounds(obj, &x, &y, &z) / 5;
    if (unit > move_unit) move_unit = unit;
    return s != nullptr;
}

void set_progname(char* word)
{
    if (!word) return;
    // Only within the last path element, so that "./demo" keeps its name.
    char* dot = std::strrchr(word, '.');
    const char* slash = std::strrchr(word, '/');
    if (dot && (!slash || dot > slash + 1)) *dot = 0;
    progname = word;
}

void viewer_args(int argc, char* argv[])
{
    mirror_switch = false;
    for (int i = 1; i < argc; ++i) {
        if (is_path_argument(argv[i])) {
            std::fprintf(stderr, "Reading '%s' as a file, not as a switch\n", argv[i]);
            load_file_argument(argv[i]);
        } else if (argv[i][0] == '/' || argv[i][0] == '-') {
            i = do_switch(argc, argv, i);
        } else {
            load_file_argument(argv[i]);
        }
    }
}

void compute_orbit_distance()
{
    orbit_distance = float_to_long(default_stereo.world_scale / 65536.0 * default_stereo.convergence);
}

std::FILE* open_for_reading(const char* name, const char* mode)
{
    std::FILE* f = std::fopen(name, mode);
    if (!f) return nullptr;
    const int c = std::fgetc(f);
    if (c == EOF && std::ferror(f)) {
        std::fclose(f);
        return nullptr;
    }
    std::ungetc(c, f);
    return f;
}

int getkey()
{
    const int shifted = pc::bioskey(2) & 0x03;  // either Shift key
    const int code = pc::bioskey(0);
    if (code & 0xFF) return code & 0xFF;
    return (code & 0xFF00) + (shifted ? 1 : 0);
}

void wrap()
{
    // The joystick's release joins here with its driver.
    if (have_mouse) mouse_deinit();
    exit_graphics();
    reset_render();
    for (int i = 0; credits_text[i]; ++i) std::fprintf(stderr, "%s\n", credits_text[i]);
}

int viewer_main(int argc, char* argv[])
{
    // Switch the PC on first, so that its own shutdown runs after ours.
    (void)pc::bios_ticks();

    pc::answer_help(argc, argv, "demo", usage_text);

    // The program's name, the working view and the orbit distance.
    if (argc > 0) set_progname(argv[0]);
    main_view = default_view;
    current_view = &main_view;
    compute_view_factors(current_view);
    compute_orbit_distance();

    // The renderer, the shutdown routine and the world.
    setup_render();
    std::atexit(wrap);
    world_list = new_objlist();
    if (!world_list) {
        std::fprintf(stderr, "Cannot allocate memory for the world!\n");
        std::exit(1);
    }

    // Switches and files, in order.
    viewer_args(argc, argv);
    // Both eyes side by side on one page are meant for a mirror viewer.
    if (!stereo_off && mirror) pc::set_stereo_viewer(pc::StereoViewer::mirror);

    // The glove hand.
    if (use_parallel_glove || use_serbox) load_hand();

    // Graphics mode.
    if (enter_graphics() != 0) {
        std::fprintf(stderr, "Could not enter graphics mode\n");
        std::exit(1);
    }

    // The timer interrupt (parallel glove, glasses).
    start_timer_interrupt();

    // The serial line to the glove box.
    if (use_serbox) open_glove_box();

    // The logo picture and the mouse.
    have_logo = static_cast<int16_t>(load_logo("logo.pcx"));
    have_mouse = static_cast<int16_t>(mouse_init() != 0);
    if (have_mouse) mouse_show(display_page);

    // The first sample of the parallel glove.
    if (use_parallel_glove) wait_for_parallel_glove();

    // The glove box's first sample.
    if (use_serbox) wait_for_glove_box();

    // The main loop: one key command per pass.
    while (running) {
        if (have_mouse) {
            int16_t mx, my;
            uint16_t buttons;
            if (mouse_read(&mx, &my, &buttons)) do_mouse(mx, my, buttons);
        }
        if (pc::bioskey(1) != 0) {
            const int key = getkey();
            repeat_key = static_cast<uint16_t>(key);
            do_key(key);
            last_key = repeat_key;
        }
        if (use_parallel_glove && !glove_ready()) ++glove_misses;
        if (use_parallel_glove || use_serbox) glove_update();
        if (redraw) {
            refresh_display();
            if (use_parallel_glove) show_glove_misses();
        }
    }
    return 0;
}
