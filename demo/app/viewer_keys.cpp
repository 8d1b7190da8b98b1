// Keyboard commands: orbiting, stepping, zoom, clipping, the view window,
// loading and saving files, the help, status and option panels, and the
// doors to the editing and paint tools.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/app/userint.h"
#include "demo/app/viewer.h"
#include "demo/devices/mouse.h"
#include "demo/render/render.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "pc/pc.h"

// Put up by the help command in do_key, which waits for a key afterwards. The closing nullptr
// marks the end of the list, so new lines go before it. The text isn't derived from the switch in
// do_key: a key changed there has to be changed here by hand.
const char* const helptext[] = {
    "              HELP",
    "ARROWS       rotate around center",
    "CTRL+ARROWS  twist head",
    "Pgup/Pgdn    move in/out",
    "Shift arrows move center X,Y",
    "Shift Pgup/Pgdn    move center Z",
    "CTRL PgUp/CTRL PgDn change zoom",
    "R repeats last move 100x",
    "I gives information  O sets options",
    "0-9 set step size (0 = 10)",
    "* resets to default view",
    "Q quits, ? shows help",
    "F1-F10 selects a view, V resizes view",
    "C changes hither/yon clipping",
    "D displays status information",
    "L loads files,  S saves files",
    "F loads figure files",
    "P displays color palette",
    "Z does object manipulation",
    nullptr,
};

// set_options picks an entry by its first letter, so the entries need different initials, each
// with a case of its own there.
const char* const options_menu[] = {"Background", "Reflection", "Logo", nullptr};

namespace {

// Key codes of the keys without a character.
constexpr int key_left = 0x4B00, key_right = 0x4D00, key_up = 0x4800, key_down = 0x5000;
constexpr int key_ctrl_left = 0x7300, key_ctrl_right = 0x7400;
constexpr int key_pgup = 0x4900, key_pgdn = 0x5100;
// The shifted keys share the high byte of the plain ones and carry a 1 in the low byte: 0x4900
// becomes 0x4901. With Ctrl the high byte itself differs.
constexpr int key_shift_pgup = 0x4901, key_shift_pgdn = 0x5101;
constexpr int key_shift_left = 0x4B01, key_shift_right = 0x4D01;
constexpr int key_shift_up = 0x4801, key_shift_down = 0x5001;
constexpr int key_ctrl_pgup = 0x8400, key_ctrl_pgdn = 0x7600;

constexpr int32_t degree = 65536;  // 1 degree in 16.16
constexpr int repeat_count = 100;

// The command asks for a new frame from a rebuilt view.
void moves()
{
    // redraw alone would repeat the picture from the old eye point; refresh_display calls
    // polar_compute and rebuilds the screen factors only when review is set. It clears both flags.
    redraw = 1;
    review = 1;
}

// Moves the orbit centre by (dx, dy, 0) in the viewer's own frame; the
// forward part of the move goes into the orbit distance.
void side_move(int32_t dx, int32_t dy)
{
    // The inverse of the orbit rotation turns the step from the viewer's axes into world axes, as
    // polar_compute does for the eye. With all three angles 0 the centre moves by exactly (dx, dy)
    // and the distance stays.
    MATRIX m, inv;
    make_matrix(m, orbit_tilt, orbit_pan, orbit_roll, 0, 0, 0);
    inverse_matrix(m, inv);
    int32_t x = dx, y = dy, z = 0;
    matrix_point(inv, &x, &y, &z);
    orbit_center[0] = wrap_add(orbit_center[0], x);
    orbit_center[1] = wrap_add(orbit_center[1], y);
    orbit_distance = wrap_sub(orbit_distance, z);
}

// With one picture the lens zoom grows by a tenth. In stereo the world scale changes instead, and
// the orbit distance has to be worked out anew after it.
void zoom_in()
{
    if (stereo_off) {
        current_view->zoom = float_to_long(current_view->zoom * 1.1);
    } else {
        default_stereo.world_scale = float_to_long(default_stereo.world_scale * 1.1);
        compute_orbit_distance();
    }
}

void zoom_out()
{
    if (stereo_off) {
        current_view->zoom = float_to_long(current_view->zoom / 1.1);
    } else {
        default_stereo.world_scale = float_to_long(default_stereo.world_scale / 1.1);
        // Keeps the scale where zoom_in can still raise it. As results are truncated, a 9 would go
        // to 9.9 and back to 9 for good, while 11 goes to 12. Zooming out from 11 gives 10, which
        // is lifted to 11 again.
        if (default_stereo.world_scale <= 10) default_stereo.world_scale = 11;
        compute_orbit_distance();
    }
}

// From now on the commands work on the default view itself.
void reset_view()
{
    // Only the pointer moves, so a view selected before keeps its own settings. The angles and the
    // centre are shared by all views and start again from zero; step_size is left as it is.
    current_view = &default_view;
    compute_orbit_distance();
    orbit_center[0] = orbit_center[1] = orbit_center[2] = 0;
    orbit_pan = orbit_tilt = orbit_roll = 0;
}

// The last key again, a hundred times, with a frame after each.
void repeat_last()
{
    // Stored before the test, so a last_key of 0 also clears repeat_key. The keys go straight to
    // do_key: an arrow key at step size 1 turns 2 degrees a time, 200 degrees over the whole run.
    repeat_key = last_key;
    if (!last_key) return;
    for (int i = 0; i < repeat_count; ++i) {
        do_key(last_key);
        refresh_display();
    }
}

// Any key other than Y keeps the program running, and the new frame then wipes the message.
void quit_prompt()
{
    popmsg("Really quit?");
    const int key = getkey();
    if (key == 'Y' || key == 'y') running = 0;
    else redraw = 1;
}

// A clipping distance typed as a real number, truncated; the old value for
// an empty answer.
int32_t ask_distance(const char* prompt, int32_t old)
{
    // Ten characters and the closing zero. Text that is no number gives 0 from atof.
    char buf[11];
    askfor(prompt, buf, 10);
    return buf[0] ? float_to_long(std::atof(buf)) : old;
}

void hither_yon_prompt()
{
    popmsg("Change Hither or Yon?");
    const int key = getkey();
    if (key == 'H' || key == 'h') {
        current_view->hither = ask_distance("Enter hither value:", current_view->hither);
        // The near distance stays at 1 or more: an answer of 0.5 is truncated to 0 and raised to 1
        // here.
        if (current_view->hither < 1) current_view->hither = 1;
        review = 1;
    } else if (key == 'Y' || key == 'y') {
        current_view->yon = ask_distance("Enter yon value:", current_view->yon);
        review = 1;
    }
}

void wait_message(const char* text)
{
    popmsg(text);
    getkey();
}

// Every object of a PLG file goes into the world with a segment of its own.
void load_plg_file()
{
    char name[16];
    askfor("File to load? ", name, 15);
    if (!name[0]) return;
    std::FILE* in = open_for_reading(name, "r");
    if (!in) {
        wait_message("Could not load file");
        return;
    }
    // The reader keeps offset and scale between calls, so they are set back here for the objects
    // to come in at the size and place the file gives.
    set_loadplg_offset(0, 0, 0);
    set_loadplg_scale(1.0f, 1.0f, 1.0f);
    // One object a call until load_plg returns null. An object that can't be adopted brings a
    // warning, and the loop goes on with the next.
    while (OBJECT* obj = load_plg(in)) {
        if (!adopt_loaded_object(obj)) wait_message("Warning -- out of memory!");
    }
    std::fclose(in);
}

void save_world()
{
    char name[16];
    askfor("File to save? ", name, 15);
    if (!name[0]) return;
    SAVE_FILE out;
    if (!save_open(&out, name, "w")) {
        wait_message("Could not open file");
        return;
    }
    for (OBJECT* o = first_in_objlist(world_list); o; o = next_in_objlist(world_list, o)) save_plg(o, out.file);
    // A failed save is reported only here, when the file is finished; save_plg's result isn't
    // looked at in the loop.
    if (!save_close(&out, 1)) wait_message(save_failed_text);
}

void load_figure_file()
{
    char name[16];
    askfor("Figure file to read? ", name, 15);
    if (!name[0]) return;
    std::FILE* in = open_for_reading(name, "r");
    if (!in) {
        wait_message("Could not load figure file");
        return;
    }
    // The reader starts inside the file's outer block.
    int c;
    // Skips everything up to and including the first opening brace, so readseg starts with the
    // character after it.
    while ((c = std::fgetc(in)) != EOF && c != '{' && c != 0) {}
    if (c == 0) {  // no text file: a device of zeros would never end
        std::fclose(in);
        wait_message("Error reading figure file");
        return;
    }
    if (c == EOF) {
        wait_message("Early EOF!");
        redraw = 1;
    }
    set_readseg_objlist(world_list);
    SEGMENT* root = readseg(in, nullptr);
    if (!root) {
        wait_message("Error reading figure file");
    } else {
        // The positions are brought up to date while the tree is sure to exist; root isn't used
        // again after drop_empty_tree.
        update_segment(root);
        drop_empty_tree(root);
    }
    std::fclose(in);
}

// bioskey(1) only looks whether a key is waiting, bioskey(0) takes it. Run after the tools return,
// so that keys left over from them aren't carried out as commands.
void discard_waiting_keys()
{
    while (pc::bioskey(1)) pc::bioskey(0);
}

}  // namespace

// Returns the stream to write to, or null. Both fields are cleared first, so a refused name leaves
// no old pointers behind. Of the mode only a 'b' counts: it selects binary, otherwise the file is
// text.
std::FILE* save_open(SAVE_FILE* s, const char* name, const char* mode)
{
    s->file = nullptr;
    s->save = nullptr;
    const size_t len = std::strlen(name);
    if (len == 0 || len > SAVE_NAME_MAX) return nullptr;
    s->save = pc::save_start(name, std::strchr(mode, 'b') != nullptr);
    s->file = pc::save_stream(s->save);
    return s->file;
}

// Ends what save_open began; written is 0 when the caller's own writing failed. The stream is gone
// afterwards, whatever the result, which is 1 only if save_finish succeeded.
int save_close(SAVE_FILE* s, int written)
{
    const bool ok = pc::save_finish(s->save, written != 0);
    s->save = nullptr;
    s->file = nullptr;
    return ok ? 1 : 0;
}

const char* const save_failed_text = "Could not write file";

// Carries out one key and returns 0 for every key, known or not. The movement cases leave
// repeat_key alone; the panel, file and tool cases clear it. Most cases only set flags, and the
// picture follows with the next refresh_display.
int do_key(int key)
{
    // Two degrees for each unit of step size: step 3 turns 6 degrees, step 10 turns 20.
    const int32_t angle = static_cast<int32_t>(step_size) * 2 * degree;
    const int32_t distance = wrap_mul(move_unit, step_size);
    const int32_t side = distance / 10;

    switch (key) {
    case key_left: orbit_pan = wrap_sub(orbit_pan, angle); moves(); break;
    case key_right: orbit_pan = wrap_add(orbit_pan, angle); moves(); break;
    case key_up: orbit_tilt = wrap_add(orbit_tilt, angle); moves(); break;
    case key_down: orbit_tilt = wrap_sub(orbit_tilt, angle); moves(); break;
    case key_ctrl_left: orbit_roll = wrap_sub(orbit_roll, angle); moves(); break;
    case key_ctrl_right: orbit_roll = wrap_add(orbit_roll, angle); moves(); break;
    case key_pgup: orbit_distance = wrap_add(orbit_distance, distance); moves(); break;
    case key_pgdn: orbit_distance = wrap_sub(orbit_distance, distance); moves(); break;
    // Moves along the world's own z axis whatever the viewing angles, unlike the shifted arrows,
    // which go through side_move.
    case key_shift_pgup: orbit_center[2] = wrap_add(orbit_center[2], side); moves(); break;
    case key_shift_pgdn: orbit_center[2] = wrap_sub(orbit_center[2], side); moves(); break;
    case key_shift_left: side_move(side, 0); moves(); break;
    case key_shift_right: side_move(wrap_neg(side), 0); moves(); break;
    case key_shift_up: side_move(0, wrap_neg(side)); moves(); break;
    case key_shift_down: side_move(0, side); moves(); break;
    case key_ctrl_pgup: zoom_in(); moves(); break;
    case key_ctrl_pgdn: zoom_out(); moves(); break;

    case '0': step_size = 10; break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        repeat_key = 0;
        step_size = static_cast<int16_t>(key - '0');
        break;
    case '*':
        repeat_key = 0;
        reset_view();
        moves();
        break;
    case 'R': case 'r': repeat_last(); break;
    case KEY_ESC: case 'Q': case 'q':
        repeat_key = 0;
        quit_prompt();
        break;
    case '?': case 'H': case 'h':
        repeat_key = 0;
        poptext(helptext);
        getkey();
        redraw = 1;
        break;
    case 'C': case 'c':
        repeat_key = 0;
        hither_yon_prompt();
        redraw = 1;
        break;
    case 'D': case 'd':
        repeat_key = 0;
        disp_status(current_view);
        // Holds the panel on the screen until a key is pressed; the key is dropped and the redraw
        // removes the panel.
        getkey();
        redraw = 1;
        break;
    case 'I': case 'i':
        repeat_key = 0;
        disp_info(world_list);
        redraw = 1;
        break;
    case 'L': case 'l':
        repeat_key = 0;
        load_plg_file();
        redraw = 1;
        break;
    case 'S': case 's':
        repeat_key = 0;
        save_world();
        redraw = 1;
        break;
    case 'F': case 'f':
        repeat_key = 0;
        load_figure_file();
        redraw = 1;
        break;
    case 'P': case 'p':
        repeat_key = 0;
        disp_palette();
        getkey();
        redraw = 1;
        break;
    case 'O': case 'o':
        repeat_key = 0;
        set_options();
        redraw = 1;
        break;
    case 'V': case 'v':
        repeat_key = 0;
        resize_viewport();
        moves();
        break;
    case 'X': case 'x':
        repeat_key = 0;
        new_features();
        discard_waiting_keys();
        moves();
        break;
    case 'Z': case 'z':
        repeat_key = 0;
        advanced();
        discard_waiting_keys();
        redraw = 1;
        break;
    case '^':
        repeat_key = 0;
        save_pcx_file();
        break;
    case 'U': case 'u':
        // Turns the view round; the rebuild from the orbit turns it back.
        repeat_key = 0;
        current_view->pan = wrap_add(current_view->pan, 180 * degree);
        moves();
        break;
    default: break;  // no command: the function keys, Ctrl with Up or Down, ...
    }
    return 0;
}

int set_options()
{
    poptext(options_menu);
    switch (getkey()) {
    case 'B': case 'b': fancy_background = !fancy_background; break;
    case 'R': case 'r':
        reflection_pool = !reflection_pool;
        // The view ends where the pool begins. reflection() overwrites rows 160 to 199 with every
        // third row above them: row 160 copies row 157, row 199 copies row 40.
        current_view->bottom = reflection_pool ? 160 : 199;
        break;
    case 'L': case 'l': show_logo = !show_logo; break;
    default: break;
    }
    return 0;
}

int resize_viewport()
{
    if (!have_mouse) return 0;
    popmsg("Click top-left and drag");
    int16_t x1, y1, x2, y2;
    uint16_t buttons;
    // Waits for a button to go down; the last position read becomes the fixed corner of the box.
    do mouse_read(&x1, &y1, &buttons);
    while (!buttons);
    x2 = x1;
    y2 = y1;
    while (buttons) {
        // Waits until the mouse has something new to report, so a frame is drawn per report and
        // not continuously.
        while (!mouse_read(&x2, &y2, &buttons)) {}
        // The fresh frame wipes the box of the previous pass, so the new one has to be drawn after
        // it. The drag ends when the buttons read 0.
        refresh_display();
        vgabox(x1, y1, x2, y2, 15);
    }
    current_view->left = x1;
    current_view->right = x2;
    current_view->top = y1;
    current_view->bottom = y2;
    review = 1;  // the frame below already uses the new window
    refresh_display();
    return 0;
}
