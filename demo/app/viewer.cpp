// demo's spine: start-up, command line, main loop, getkey and wrap.
#include "demo/app/viewer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/app/save.h"
#include "demo/app/userint.h"
#include "demo/app/viewer_edit.h"
#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_glove.h"
#include "demo/app/viewer_keys.h"
#include "demo/app/viewer_lpt.h"
#include "demo/app/viewer_state.h"
#include "demo/devices/mouse.h"
#include "demo/devices/sgsppt.h"
#include "demo/render/render.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "pc/pc.h"
#include "pc/stereo_viewer.h"
#include "pc/usage.h"

namespace viewer {

namespace {

// The closing text printed by wrap.
const char* const credits_text[] = {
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
    compute_view_factors(vs.views.current_view);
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

constexpr const char* glasses_on_box_port_text =
    "The shutter glasses (-3) are on the first serial port, with the glove box: the glove and the keys\n"
    "will answer only every few seconds. Put the glasses on the second port with -2 (demo -3 -2).\n";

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
        vs.sw.stereo_off = 0;
        if (!mirror_switch) vs.sw.mirror = 0;
        break;
    case 'A': default_depth_sort = 2; break;
    case 'P': default_depth_sort = 0; break;
    case 'G': vs.glove.use_parallel_glove = 1; break;
    case 'I': vs.glove.use_serbox = 1; break;
    case 'O':
        vs.sw.stereo_off = 1;
        vs.sw.mirror = 1;
        break;
    case 'R': vs.sw.swap_eyes = 1; break;
    case 'M':
        vs.sw.mirror = 1;
        mirror_switch = true;
        vs.sw.default_stereo.screen_distance = 200;
        vs.sw.default_stereo.screen_width = 120;
        vs.sw.default_stereo.screen_pixels = 160;
        vs.sw.default_stereo.convergence = 700;
        vs.views.current_view->right = 159;
        views_changed();
        break;
    case 'C':
        if (!has_value) {
            std::fprintf(stderr, "Switch '%s' ignored: it needs a value\n", word);
            break;
        }
        check_value(word, argv[i + 1], true);
        vs.sw.default_stereo.screen_distance = long_value(argv[++i]);
        views_changed();
        break;
    case 'E':
        if (!has_value) {
            std::fprintf(stderr, "Switch '%s' ignored: it needs a value\n", word);
            break;
        }
        check_value(word, argv[i + 1], true);
        vs.sw.default_stereo.eye_spacing = long_value(argv[++i]);
        break;
    case 'S':
        if (!has_value) {
            std::fprintf(stderr, "Switch '%s' ignored: it needs a value\n", word);
            break;
        }
        check_value(word, argv[i + 1], false);
        vs.sw.default_stereo.world_scale = float_to_long(std::atof(argv[++i]) * 65536.0);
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

void load_file_argument(const char* name)
{
    std::FILE* in = open_for_reading(name, "r");
    if (!in) {
        std::fprintf(stderr, "Could not open '%s': %s\n", name, vs.files.open_failure);
        return;
    }
    if (std::strstr(name, ".plg")) {
        set_loadplg_offset(0, 0, 0);
        set_loadplg_scale(1.0f, 1.0f, 1.0f);
        set_loadplg_source(name);
        while (OBJECT* obj = load_plg(in)) place_loaded_object(obj);
        if (load_err) {
            say_load_error();
            std::fprintf(stderr, "Press a key to go on\n");
            getkey();
        }
    } else {
        set_readseg_objlist(vs.views.world_list);
        SEGMENT* root = readseg(in, nullptr);
        if (!root) std::fprintf(stderr, "Could not open '%s'\n", name);
        else {
            update_segment(root);
            drop_empty_tree(root);  // nothing would ever show or reach a tree without objects
        }
    }
    std::fclose(in);
}

void load_hand()
{
    std::FILE* in = open_for_reading(vs.glove.hand_file, "r");
    if (!in) {
        std::fprintf(stderr, "Could not open '%s': %s\n", vs.glove.hand_file, vs.files.open_failure);
        return;
    }
    set_readseg_objlist(vs.views.world_list);
    set_readseg_seglist(vs.glove.hand_segs, HAND_SEGS);
    vs.glove.hand_root = readseg(in, nullptr);
    if (!vs.glove.hand_root) std::fprintf(stderr, "Bad glove figure file!");
    else update_segment(vs.glove.hand_root);
    std::fclose(in);
}

// The shutdown routine, run at process end.
void wrap()
{
    if (vs.have_mouse) mouse_deinit();
    exit_graphics();
    reset_render();
    for (int i = 0; credits_text[i]; ++i) std::fprintf(stderr, "%s\n", credits_text[i]);
}

}  // namespace

void set_progname(char* word)
{
    if (!word) return;
    // Only within the last path element, so that "./demo" keeps its name.
    char* dot = std::strrchr(word, '.');
    const char* slash = std::strrchr(word, '/');
    if (dot && (!slash || dot > slash + 1)) *dot = 0;
    vs.sw.progname = word;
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

int viewer_main(int argc, char* argv[])
{
    // The help and the platform's switches before the PC is switched on,
    // as they choose how it is made.
    pc::answer_help(argc, argv, "demo", usage_text);
    // Switch the PC on first, so that its own shutdown runs after ours.
    (void)pc::bios_ticks();

    // The program's name, the working view and the orbit distance.
    if (argc > 0) set_progname(argv[0]);
    start_views();

    // The renderer, the shutdown routine and the world.
    setup_render();
    std::atexit(wrap);
    vs.views.world_list = new_objlist();
    if (!vs.views.world_list) {
        std::fprintf(stderr, "Cannot allocate memory for the world!\n");
        std::exit(1);
    }

    // Switches and files, in order.
    viewer_args(argc, argv);
    note_polygon_limit(vs.views.world_list);
    // The glasses take the whole port they are on: on the glove box's, the
    // box's interrupt is off and every sample waits out its time-outs.
    if (!vs.sw.mirror && vs.glove.use_serbox && rs232_port_adr == 0x3FC)
        std::fprintf(stderr, "%s", glasses_on_box_port_text);
    // Both eyes side by side on one page are meant for a mirror viewer.
    if (!vs.sw.stereo_off && vs.sw.mirror) pc::set_stereo_viewer(pc::StereoViewer::mirror);

    // The glove hand.
    if (vs.glove.use_parallel_glove || vs.glove.use_serbox) load_hand();

    // Graphics mode.
    if (enter_graphics() != 0) {
        std::fprintf(stderr, "Could not enter graphics mode\n");
        std::exit(1);
    }

    // The timer interrupt (parallel glove, glasses).
    start_timer_interrupt();

    // The serial line to the glove box.
    if (vs.glove.use_serbox) open_glove_box();

    // The logo picture and the mouse.
    vs.frame.have_logo = static_cast<int16_t>(load_logo("logo.pcx"));
    vs.have_mouse = static_cast<int16_t>(mouse_init() != 0);
    if (vs.have_mouse) mouse_show(vs.frame.display_page);

    // The first sample of the parallel glove.
    if (vs.glove.use_parallel_glove) wait_for_parallel_glove();

    // The glove box's first sample.
    if (vs.glove.use_serbox) wait_for_glove_box();

    // The main loop: one key command per pass.
    while (vs.running) {
        if (vs.have_mouse) {
            int16_t mx, my;
            uint16_t buttons;
            if (mouse_read(&mx, &my, &buttons)) do_mouse(mx, my, buttons);
        }
        if (pc::bioskey(1) != 0) {
            const int key = getkey();
            vs.repeat_key = static_cast<uint16_t>(key);
            do_key(key);
            vs.last_key = vs.repeat_key;
        }
        if (vs.glove.use_parallel_glove && !glove_ready()) ++vs.glove.glove_misses;
        if (vs.glove.use_parallel_glove || vs.glove.use_serbox) glove_update();
        if (vs.frame.redraw) {
            refresh_display();
            if (vs.glove.use_parallel_glove) show_glove_misses();
        }
    }
    return 0;
}

}  // namespace viewer
