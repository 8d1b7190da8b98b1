// Keyboard commands: orbiting, stepping, zoom, clipping, the view window,
// loading and saving files, the help, status and option panels, and the
// doors to the editing and paint tools.
#include "demo/app/viewer_keys.h"

#include <cstdio>
#include <cstdlib>

#include "demo/app/save.h"
#include "demo/app/userint.h"
#include "demo/app/viewer_edit.h"
#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_state.h"
#include "demo/app/viewer_status.h"
#include "demo/devices/mouse.h"
#include "demo/render/render.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "pc/pc.h"

namespace viewer {

// Turns one key code at a time into changes of the shared viewer state vs. do_key is the way in:
// it works out the stride from step_size and move_unit, then changes the orbit itself or hands
// over to a helper for zoom, prompts, files or panels. A plain move draws nothing: it raises
// redraw and review, and refresh_display later rebuilds the view from the orbit and shows it.
// Repeating a key and dragging a window need pictures while they run, so those two call
// refresh_display themselves. Commands that put up a message or panel raise redraw afterwards so
// that the next frame replaces it.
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

namespace {

// The initials B, R and L are the keys set_options tests, so a renamed entry needs its case label
// changed too. The null ends the list, since poptext is given no length.
const char* const options_menu[] = {"Background", "Reflection", "Logo", nullptr};

constexpr int32_t degree = 65536;  // 1 degree in 16.16
// helptext promises 100x, so the two change together.
constexpr int repeat_count = 100;

// The command asks for a new frame from a rebuilt view.
void moves()
{
    // redraw alone shows a frame from the view as it stands. review makes refresh_display run
    // polar_compute and the screen and view factors first, without which a changed orbit would not
    // reach the picture.
    vs.frame.redraw = 1;
    vs.frame.review = 1;
}

// Moves the orbit centre by (dx, dy, 0) in the viewer's own frame; the
// forward part of the move goes into the orbit distance.
void side_move(int32_t dx, int32_t dy)
{
    // The matrix holds only the orbit's rotation, with no translation, so its inverse turns the
    // offset from the viewer's axes into the world's without shifting it. With all three angles 0
    // the offset goes into the centre unchanged and the distance stays as it was.
    MATRIX m, inv;
    make_matrix(m, vs.orbit.orbit_tilt, vs.orbit.orbit_pan, vs.orbit.orbit_roll, 0, 0, 0);
    inverse_matrix(m, inv);
    int32_t x = dx, y = dy, z = 0;
    matrix_point(inv, &x, &y, &z);
    vs.orbit.orbit_center[0] = wrap_add(vs.orbit.orbit_center[0], x);
    vs.orbit.orbit_center[1] = wrap_add(vs.orbit.orbit_center[1], y);
    vs.orbit.orbit_distance = wrap_sub(vs.orbit.orbit_distance, z);
}

// In mono the view's own zoom grows by a tenth. In stereo the world scale grows instead, and the
// orbit distance is computed anew after it.
void zoom_in()
{
    if (vs.sw.stereo_off) {
        vs.views.current_view->zoom = float_to_long(vs.views.current_view->zoom * 1.1);
    } else {
        vs.sw.default_stereo.world_scale = float_to_long(vs.sw.default_stereo.world_scale * 1.1);
        compute_orbit_distance();
    }
}

void zoom_out()
{
    if (vs.sw.stereo_off) {
        vs.views.current_view->zoom = float_to_long(vs.views.current_view->zoom / 1.1);
    } else {
        vs.sw.default_stereo.world_scale = float_to_long(vs.sw.default_stereo.world_scale / 1.1);
        // A scale of 11 divided by 1.1 comes out at 10 or less and is put back to 11. Below 10 the
        // scale could not grow again, because 9 * 1.1 = 9.9 is cut back to 9. The floor is applied
        // before compute_orbit_distance so that it runs with the final scale.
        if (vs.sw.default_stereo.world_scale <= 10) vs.sw.default_stereo.world_scale = 11;
        compute_orbit_distance();
    }
}

// From now on the commands work on the default view itself.
void reset_view()
{
    // Switches the pointer and copies nothing, so later zoom, clipping and window commands write
    // into default_view. The caller follows with moves(), which brings the cleared orbit into the
    // view.
    vs.views.current_view = &vs.views.default_view;
    compute_orbit_distance();
    vs.orbit.orbit_center[0] = vs.orbit.orbit_center[1] = vs.orbit.orbit_center[2] = 0;
    vs.orbit.orbit_pan = vs.orbit.orbit_tilt = vs.orbit.orbit_roll = 0;
}

// The last key again, a hundred times, with a frame after each.
void repeat_last()
{
    // Set before the test, so with no last key repeat_key becomes 0 as well.
    vs.repeat_key = vs.last_key;
    if (!vs.last_key) return;
    for (int i = 0; i < repeat_count; ++i) {
        do_key(vs.last_key);
        // The repeated command only raises flags; drawing here makes each of the hundred steps
        // visible instead of just the final position.
        refresh_display();
    }
}

void quit_prompt()
{
    popmsg("Really quit?");
    const int key = getkey();
    // Clearing running is only a request, and do_key still returns normally. Any key other than Y
    // keeps the program going and has the message drawn over.
    if (key == 'Y' || key == 'y') vs.running = 0;
    else vs.frame.redraw = 1;
}

// A clipping distance typed as a real number, truncated; the old value for
// an empty answer.
int32_t ask_distance(const char* prompt, int32_t old)
{
    // One byte longer than the limit given to askfor, which leaves room for the terminating zero.
    // The file name prompts pair 16 with 15 in the same way.
    char buf[11];
    askfor(prompt, buf, 10);
    return buf[0] ? float_to_long(std::atof(buf)) : old;
}

void hither_yon_prompt()
{
    popmsg("Change Hither or Yon?");
    const int key = getkey();
    if (key == 'H' || key == 'h') {
        vs.views.current_view->hither = ask_distance("Enter hither value:", vs.views.current_view->hither);
        // Keeps the near distance at 1 or more: an answer of 0.5 is truncated to 0 and raised to
        // 1, and so is text that atof reads as 0.
        if (vs.views.current_view->hither < 1) vs.views.current_view->hither = 1;
        // The clipping distances belong to the view, and refresh_display recomputes its factors
        // only when review is set. The caller raises just redraw, so an answer that changes
        // nothing costs no rebuild.
        vs.frame.review = 1;
    } else if (key == 'Y' || key == 'y') {
        vs.views.current_view->yon = ask_distance("Enter yon value:", vs.views.current_view->yon);
        vs.frame.review = 1;
    }
}

// Every object of a PLG file goes into the world with a segment of its own.
void load_plg_file()
{
    char name[16];
    askfor("File to load? ", name, 15);
    if (!name[0]) return;
    std::FILE* in = open_for_reading(name, "r");
    if (!in) {
        std::fprintf(stderr, "Could not load file '%s': %s\n", name, vs.files.open_failure);
        wait_message("Could not load file");
        return;
    }
    // Offset and scale are loader settings made apart from load_plg, so they are set to neutral
    // values here rather than left to whatever was set before.
    set_loadplg_offset(0, 0, 0);
    set_loadplg_scale(1.0f, 1.0f, 1.0f);
    set_loadplg_source(name);
    while (OBJECT* obj = load_plg(in)) {
        // A failed adoption does not stop the loop; the remaining objects are still read.
        if (!adopt_loaded_object(obj)) wait_message("Warning -- out of memory!");
    }
    // A null from load_plg ends the loop, and only then is a load error reported. Objects adopted
    // before that point stay in the world.
    say_load_error();
    note_polygon_limit(vs.views.world_list);
    std::fclose(in);
}

void save_world()
{
    char name[16];
    askfor("File to save? ", name, 15);
    if (!name[0]) return;
    SAVE_FILE out;
    if (!save_open(&out, name, "w")) {
        save_report(&out, "Could not open file");
        wait_message("Could not open file");
        return;
    }
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o))
        save_plg(o, out.file);
    // The result of the close decides whether the save counts as done, so the failure message can
    // only come after the last object has been written.
    if (!save_close(&out, 1)) {
        save_report(&out, save_failed_text);
        wait_message(save_failed_text);
    }
}

void load_figure_file()
{
    char name[16];
    askfor("Figure file to read? ", name, 15);
    if (!name[0]) return;
    std::FILE* in = open_for_reading(name, "r");
    if (!in) {
        std::fprintf(stderr, "Could not load figure file '%s': %s\n", name, vs.files.open_failure);
        wait_message("Could not load figure file");
        return;
    }
    // The reader starts inside the file's outer block.
    int c;
    // c is an int so that EOF stays distinct from every byte value. The loop consumes the opening
    // brace itself, which leaves the reader just inside the block.
    while ((c = std::fgetc(in)) != EOF && c != '{' && c != 0) {}
    if (c == 0) {  // no text file: a device of zeros would never end
        std::fclose(in);
        std::fprintf(stderr, "Error reading figure file '%s': a NUL byte before its first block\n", name);
        wait_message("Error reading figure file");
        return;
    }
    if (c == EOF) {
        wait_message("Early EOF!");
        vs.frame.redraw = 1;
    }
    set_readseg_objlist(vs.views.world_list);
    SEGMENT* root = readseg(in, nullptr);
    if (!root) {
        std::fprintf(stderr, "Error reading figure file '%s': a NUL byte or a read error\n", name);
        wait_message("Error reading figure file");
    } else {
        // Must come before drop_empty_tree, which may delete the whole tree; root is not used
        // after that call.
        update_segment(root);
        drop_empty_tree(root);
        note_polygon_limit(vs.views.world_list);
    }
    std::fclose(in);
}

// The options panel: toggles the backdrop, the pool or the logo; returns 0.
int set_options()
{
    poptext(options_menu);
    switch (getkey()) {
    case 'B': case 'b': vs.frame.fancy_background = !vs.frame.fancy_background; break;
    case 'R': case 'r':
        vs.frame.reflection_pool = !vs.frame.reflection_pool;
        // The pool covers the rows from 160 down, the value of pool_top in viewer_frame.cpp, so
        // the two must agree. This replaces a bottom edge chosen earlier with the mouse.
        vs.views.current_view->bottom = vs.frame.reflection_pool ? 160 : 199;
        break;
    case 'L': case 'l': vs.frame.show_logo = !vs.frame.show_logo; break;
    default: break;
    }
    return 0;
}

// Drags a new view window with the mouse; returns 0.
int resize_viewport()
{
    if (!vs.have_mouse) return 0;
    popmsg("Click top-left and drag");
    int16_t x1, y1, x2, y2;
    uint16_t buttons;
    // Waits for a button press; the position read along with it becomes the fixed corner.
    do mouse_read(&x1, &y1, &buttons);
    while (!buttons);
    x2 = x1;
    y2 = y1;
    while (buttons) {
        while (!mouse_read(&x2, &y2, &buttons)) {}
        // Each report draws a whole frame first, which wipes the previous box, and then the new
        // box goes on top. In the other order the frame would hide the box.
        refresh_display();
        vgabox(x1, y1, x2, y2, 15);
    }
    // The window is stored only after the button is released, so the frames drawn during the drag
    // still use the old edges.
    vs.views.current_view->left = x1;
    vs.views.current_view->right = x2;
    vs.views.current_view->top = y1;
    vs.views.current_view->bottom = y2;
    vs.frame.review = 1;  // the frame below already uses the new window
    refresh_display();
    return 0;
}

// bioskey(1) only looks for a waiting key and bioskey(0) takes it, so the loop ends once the queue
// is empty. Keys left over from the editing and paint tools are thus not run as commands.
void discard_waiting_keys()
{
    while (pc::bioskey(1)) pc::bioskey(0);
}

}  // namespace

int do_key(int key)
{
    // Two degrees per step: step size 5 turns by 10 degrees, and key 0, which means 10, by 20
    // degrees.
    const int32_t angle = static_cast<int32_t>(vs.orbit.step_size) * 2 * degree;
    const int32_t distance = wrap_mul(vs.orbit.move_unit, vs.orbit.step_size);
    // A tenth of the in and out stride, cut toward zero: move_unit 100 and step size 5 give a
    // distance of 500 and a side of 50. A distance under 10 gives no sideways move.
    const int32_t side = distance / 10;

    switch (key) {
    case key_left: vs.orbit.orbit_pan = wrap_sub(vs.orbit.orbit_pan, angle); moves(); break;
    case key_right: vs.orbit.orbit_pan = wrap_add(vs.orbit.orbit_pan, angle); moves(); break;
    case key_up: vs.orbit.orbit_tilt = wrap_add(vs.orbit.orbit_tilt, angle); moves(); break;
    case key_down: vs.orbit.orbit_tilt = wrap_sub(vs.orbit.orbit_tilt, angle); moves(); break;
    case key_ctrl_left: vs.orbit.orbit_roll = wrap_sub(vs.orbit.orbit_roll, angle); moves(); break;
    case key_ctrl_right: vs.orbit.orbit_roll = wrap_add(vs.orbit.orbit_roll, angle); moves(); break;
    // polar_compute puts the eye at minus orbit_distance on the turned view axis, so a larger
    // value takes it further from the centre: 1000 plus a stride of 500 gives 1500.
    case key_pgup: vs.orbit.orbit_distance = wrap_add(vs.orbit.orbit_distance, distance); moves(); break;
    case key_pgdn: vs.orbit.orbit_distance = wrap_sub(vs.orbit.orbit_distance, distance); moves(); break;
    // Moves along the world's own third axis whatever the orbit angles, unlike the Shift arrows,
    // which go through side_move and follow the view.
    case key_shift_pgup: vs.orbit.orbit_center[2] = wrap_add(vs.orbit.orbit_center[2], side); moves(); break;
    case key_shift_pgdn: vs.orbit.orbit_center[2] = wrap_sub(vs.orbit.orbit_center[2], side); moves(); break;
    case key_shift_left: side_move(side, 0); moves(); break;
    case key_shift_right: side_move(wrap_neg(side), 0); moves(); break;
    case key_shift_up: side_move(0, wrap_neg(side)); moves(); break;
    case key_shift_down: side_move(0, side); moves(); break;
    case key_ctrl_pgup: zoom_in(); moves(); break;
    case key_ctrl_pgdn: zoom_out(); moves(); break;

    case '0': vs.orbit.step_size = 10; break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        vs.repeat_key = 0;
        vs.orbit.step_size = static_cast<int16_t>(key - '0');
        break;
    case '*':
        vs.repeat_key = 0;
        reset_view();
        moves();
        break;
    case 'R': case 'r': repeat_last(); break;
    case key_esc: case 'Q': case 'q':
        vs.repeat_key = 0;
        quit_prompt();
        break;
    case '?': case 'H': case 'h':
        vs.repeat_key = 0;
        poptext(helptext);
        getkey();
        vs.frame.redraw = 1;
        break;
    case 'C': case 'c':
        vs.repeat_key = 0;
        hither_yon_prompt();
        vs.frame.redraw = 1;
        break;
    case 'D': case 'd':
        vs.repeat_key = 0;
        disp_status(vs.views.current_view);
        getkey();
        vs.frame.redraw = 1;
        break;
    case 'I': case 'i':
        vs.repeat_key = 0;
        disp_info(vs.views.world_list);
        vs.frame.redraw = 1;
        break;
    case 'L': case 'l':
        vs.repeat_key = 0;
        load_plg_file();
        vs.frame.redraw = 1;
        break;
    case 'S': case 's':
        vs.repeat_key = 0;
        save_world();
        vs.frame.redraw = 1;
        break;
    case 'F': case 'f':
        vs.repeat_key = 0;
        load_figure_file();
        vs.frame.redraw = 1;
        break;
    case 'P': case 'p':
        vs.repeat_key = 0;
        disp_palette();
        getkey();
        vs.frame.redraw = 1;
        break;
    case 'O': case 'o':
        vs.repeat_key = 0;
        set_options();
        vs.frame.redraw = 1;
        break;
    case 'V': case 'v':
        vs.repeat_key = 0;
        resize_viewport();
        moves();
        break;
    case 'X': case 'x':
        vs.repeat_key = 0;
        // The result, 3 when there is no mouse, is not used, so the key flush and the new frame
        // follow either way.
        new_features();
        discard_waiting_keys();
        moves();
        break;
    case 'Z': case 'z':
        vs.repeat_key = 0;
        advanced();
        discard_waiting_keys();
        vs.frame.redraw = 1;
        break;
    case '^':
        vs.repeat_key = 0;
        save_pcx_file();
        break;
    case 'U': case 'u':
        // Turns the view round; the rebuild from the orbit turns it back.
        vs.repeat_key = 0;
        vs.views.current_view->pan = wrap_add(vs.views.current_view->pan, 180 * degree);
        moves();
        break;
    default: break;  // no command: the function keys, Ctrl with Up or Down, ...
    }
    return 0;
}

}  // namespace viewer
