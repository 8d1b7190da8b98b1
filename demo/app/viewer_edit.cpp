// Object editing: selecting by clicking, the editing menu that moves, turns,
// paints, copies, deletes, saves and re-parents the selected objects and
// their figures, and the paint tools.
#include "demo/app/viewer_edit.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "demo/app/key_codes.h"
#include "demo/app/save.h"
#include "demo/app/userint.h"
#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_state.h"
#include "demo/app/viewer_status.h"
#include "demo/devices/mouse.h"
#include "demo/devices/pointer.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "pc/pc.h"

namespace viewer {

// The first letter of each entry is the key advanced() switches on, so the letters must stay
// distinct and change together with its cases.
const char* const edit_menu[] = {"Move",   "Rotate",   "Twirl",    "Alter",   "Paint",     "Info", "Save",
                                 "Copy",   "Delete",   "Unselect", "Hack off", "Join to", "Figure...", nullptr};
const char* const paint_surface_menu[] = {"Absolute", "Cosine-lit", "Metal", "Glass", nullptr};

namespace {

const char* const surface_menu[] = {"Normal", "Cosine-lit", "Metal", "Glass", nullptr};
const char* const figure_menu[] = {"Figure select", "Delete", "Save", "Copy", "Info", nullptr};
const char* const paint_menu[] = {"Select Surface type", "Choose Color", "Paint Polys", nullptr};
// Indexed by the result of surface_of_key. The type sits in bits 12 and 13 of a polygon's color,
// the bits alter_selected clears with 0xCFFF.
constexpr int16_t surface_codes[4] = {0, 0x1000, 0x2000, 0x3000};  // absolute, cosine-lit, metal, glass

constexpr int left_button = 1, right_button = 2;
constexpr int text_size = 80;
constexpr int name_size = 20;   // file names and answers of the editing prompts
constexpr int32_t half_degree = 0x8000;
constexpr int32_t twirl_rate = 0xCCC;  // about 0.05 degree per pointer unit

// The selection has no list of its own: it is this flag on each object, so the commands walk the
// world list and skip objects without it.
bool selected(const OBJECT* o) { return get_obj_flags(o) & OBJ_HIGHLIGHTED; }

// Null for an object whose segment could not be made (see adopt_loaded_object), so callers test it
// before they move or turn anything.
SEGMENT* owner_of(const OBJECT* o) { return static_cast<SEGMENT*>(get_object_owner(o)); }

// Climbs the parent links from s until it meets root or runs out of parents. A segment counts as
// part of its own tree; a null s gives false.
bool in_tree(const SEGMENT* root, const SEGMENT* s)
{
    for (; s; s = s->parent)
        if (s == root) return true;
    return false;
}

bool carries_objects(const SEGMENT* s)
{
    if (seg_getrep(s)) return true;
    for (const SEGMENT* c = child_segment(s); c; c = sibling_segment(c))
        if (carries_objects(c)) return true;
    return false;
}

// The hand's segments are tested as well as its root, because Hack off or Join to can move a part
// of the hand out of the root's tree.
bool holds_hand(const SEGMENT* root)
{
    if (vs.glove.hand_root && in_tree(root, vs.glove.hand_root)) return true;
    for (const SEGMENT* h : vs.glove.hand_segs)
        if (h && in_tree(root, h)) return true;
    return false;
}

// Before a tree is deleted: the glove hand's segments in it are forgotten.
void forget_hand_segments(const SEGMENT* tree)
{
    // The loop variable is a reference, so the slot in vs.glove itself is cleared. in_tree reads
    // the parent links, so this must run while the tree still exists.
    for (SEGMENT*& h : vs.glove.hand_segs)
        if (h && in_tree(tree, h)) h = nullptr;
    if (vs.glove.hand_root && in_tree(tree, vs.glove.hand_root)) vs.glove.hand_root = nullptr;
}

int count_selected() { return static_cast<int>(count_objects(vs.views.world_list, true).objects); }

// The surface type of a menu letter (Normal or Absolute, Cosine-lit, Metal,
// Glass), or -1.
int surface_of_key(int key)
{
    // toupper is defined for character codes, not for scan codes such as 0x4B00, so codes from 256
    // up become 0 and end in the default case.
    switch (std::toupper(key < 256 ? key : 0)) {
    case 'N': return 0;
    case 'C': return 1;
    case 'M': return 2;
    case 'G': return 3;
    default: return -1;
    }
}

// Asks for "X,Y,Z offset" over a fresh frame; false for an empty answer.
// Numbers that are not given are 0.
bool ask_offset(int32_t* x, int32_t* y, int32_t* z)
{
    refresh_display();
    char answer[name_size + 1];
    askfor("X,Y,Z offset: ", answer, name_size);
    if (!answer[0]) return false;
    refresh_display();
    // sscanf stops at the first part that does not fit and leaves the rest at 0: "10,20" gives 10,
    // 20, 0 and "10,,5" gives 10, 0, 0.
    long a = 0, b = 0, c = 0;
    std::sscanf(answer, "%ld,%ld,%ld", &a, &b, &c);
    *x = static_cast<int32_t>(a);
    *y = static_cast<int32_t>(b);
    *z = static_cast<int32_t>(c);
    return true;
}

// Move: the selected owners follow the pointer, carried into world
// orientation, until the left button is pressed.
void move_selected()
{
    refresh_display();
    pointer_read(&vs.tools.pointer);
    int32_t x0, y0, z0;
    pointer_to_world(&vs.tools.pointer, vs.views.current_view, &x0, &y0, &z0);
    while (!(vs.tools.pointer.buttons & left_button)) {
        int32_t x, y, z;
        pointer_to_world(&vs.tools.pointer, vs.views.current_view, &x, &y, &z);
        for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
            SEGMENT* s = owner_of(o);
            if (!selected(o) || !s) continue;
            // The move is relative, so just the step since the last pass is applied: world x going
            // 100, 130, 150 gives steps of 30 and 20. Using the whole distance from the start in
            // each pass would count earlier steps again.
            rel_move_segment(s, wrap_sub(x, x0), wrap_sub(y, y0), wrap_sub(z, z0));
            update_segment(s);
        }
        refresh_display();
        x0 = x;
        y0 = y;
        z0 = z;
        pointer_read(&vs.tools.pointer);
    }
    while (vs.tools.pointer.buttons & left_button) pointer_read(&vs.tools.pointer);
    refresh_display();
}

// Rotate turns the selected owners by the pointer's motion of each frame;
// Twirl keeps turning them at a rate set by how far the pointer has gone
// from where it started.
void turn_selected(bool twirl)
{
    refresh_display();
    pointer_read(&vs.tools.pointer);
    const int32_t sx = vs.tools.pointer.x, sy = vs.tools.pointer.y, sz = vs.tools.pointer.z;
    int32_t px = sx, py = sy, pz = sz;
    while (!(vs.tools.pointer.buttons & left_button)) {
        // Rotate measures from the last pass, Twirl from the start. If the pointer moves 4 units
        // in y and then rests, Rotate turns the objects 2 degrees once, while Twirl turns them
        // about 0.2 degree in each pass until the pointer returns or the button is pressed.
        const int32_t bx = twirl ? sx : px, by = twirl ? sy : py, bz = twirl ? sz : pz;
        const int32_t rate = twirl ? twirl_rate : half_degree;
        const int32_t rx = wrap_mul(wrap_sub(vs.tools.pointer.y, by), rate);
        const int32_t ry = wrap_mul(wrap_sub(vs.tools.pointer.x, bx), rate);
        const int32_t rz = wrap_mul(wrap_sub(vs.tools.pointer.z, bz), rate);
        for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
            SEGMENT* s = owner_of(o);
            if (!selected(o) || !s) continue;
            rel_rot_segment(s, rx, ry, rz);
            update_segment(s);
        }
        refresh_display();
        px = vs.tools.pointer.x;
        py = vs.tools.pointer.y;
        pz = vs.tools.pointer.z;
        pointer_read(&vs.tools.pointer);
    }
    while (vs.tools.pointer.buttons & left_button) pointer_read(&vs.tools.pointer);
    refresh_display();
}

void alter_selected()
{
    refresh_display();
    poptext(surface_menu);
    const int kind = surface_of_key(getkey());
    if (kind < 0) return;
    const unsigned type = static_cast<unsigned>(surface_codes[kind]);
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        if (!selected(o)) continue;
        int nv, np;
        get_obj_info(o, &nv, &np, nullptr, 0);
        for (int i = 0; i < np; ++i) {
            unsigned color;
            int npoints;
            get_poly_info(o, i, &color, &npoints, nullptr, 0);
            // Clearing bits 12 and 13 before setting the new type keeps the rest of the color:
            // 0x10AA changed to Metal gives 0x00AA, then 0x20AA. Without the mask the old and new
            // types would mix, 0x1000 and 0x2000 making Glass.
            set_poly_color(o, i, (color & 0xCFFF) | type);
        }
    }
    refresh_display();
}

void paint_selected()
{
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        if (!selected(o)) continue;
        int nv, np;
        get_obj_info(o, &nv, &np, nullptr, 0);
        // The whole color is replaced, surface type included. POLY_HIGHLIGHT is added because the
        // objects are still selected after painting and should go on looking so.
        for (int i = 0; i < np; ++i) set_poly_color(o, i, static_cast<uint16_t>(vs.tools.paint) | POLY_HIGHLIGHT);
    }
    refresh_display();
}

void info_selected()
{
    refresh_display();
    const WORLD_COUNT n = count_objects(vs.views.world_list, true);
    char text[text_size];
    std::snprintf(text, sizeof text, "%ld obj%s, %ld vertices, %ld polygon%s", n.objects, plural(n.objects), n.verts,
                  n.polys, plural(n.polys));
    wait_message(text);
}

void save_selected()
{
    refresh_display();
    char name[name_size + 1];
    if (askfor("Enter filename: ", name, name_size) == key_esc) return;
    if (!name[0]) {
        vs.frame.redraw = 1;
        return;
    }
    SAVE_FILE out;
    if (!save_open(&out, name, "w")) {
        save_report(&out, "Could not create file");
        wait_message("Could not create file");
        return;
    }
    char text[text_size];
    int n = 0;
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        if (!selected(o)) continue;
        // The objects go one after another into the same stream; load_file_argument reads a .plg
        // file back by calling load_plg until it returns null.
        save_plg(o, out.file);
        ++n;
        refresh_display();
        std::snprintf(text, sizeof text, "%d object%s saved", n, plural(n));
        popmsg(text);
    }
    const int written = save_close(&out, 1);
    refresh_display();
    if (!written) {
        save_report(&out, save_failed_text);
        wait_message(save_failed_text);
        return;
    }
    std::snprintf(text, sizeof text, "Saved %d object%s", n, plural(n));
    wait_message(text);
}

void copy_selected()
{
    int32_t x, y, z;
    if (!ask_offset(&x, &y, &z)) return;
    // The copies go in at the front of the list, behind the walk.
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        SEGMENT* s = owner_of(o);
        if (!selected(o) || !s) continue;
        if (SEGMENT* c = copy_segment(s, x, y, z, clone_object)) update_segment(c);
    }
}

void delete_selected()
{
    refresh_display();
    const int n = count_selected();
    char text[text_size];
    std::snprintf(text, sizeof text, "Delete %d object%s!  Are you sure?", n, plural(n));
    popmsg(text);
    const int key = getkey();
    if (key != 'Y' && key != 'y') return;
    refresh_display();
    OBJECT* next;
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next) {
        // Fetched first, because a selected o is taken off the list and freed below.
        next = next_in_objlist(vs.views.world_list, o);
        if (selected(o)) {
            SEGMENT* s = owner_of(o);
            // The segment must let go of the object before it is freed: drop_empty_tree asks the
            // segments for their objects and would otherwise meet a dangling pointer and keep the
            // tree.
            if (s) seg_setrep(s, nullptr);
            remove_from_objlist(vs.views.world_list, o);
            delete_obj(o);
            // A tree left without objects can never be seen or reached again.
            if (s) drop_empty_tree(s);
            refresh_display();
        }
        // A waiting key stops the deletion between two objects. Objects already deleted stay
        // deleted; the rest keep their selection.
        if (pc::bioskey(1)) {
            popmsg("Aborted");  // the key stays in the buffer
            return;
        }
    }
}

void unselect_all()
{
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        set_obj_flags(o, static_cast<uint8_t>(get_obj_flags(o) & ~OBJ_HIGHLIGHTED));
        unhighlight_obj(o);
    }
}

void hack_off_selected()
{
    refresh_display();
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        SEGMENT* s = owner_of(o);
        if (!selected(o) || !s) continue;
        detach_segment(s);
        update_segment(s);
    }
}

// Waits for a click and returns where the buttons came up.
void wait_click(int16_t* x, int16_t* y)
{
    uint16_t b;
    do mouse_read(x, y, &b);
    while (!b);
    do mouse_read(x, y, &b);
    while (b);
}

void join_selected()
{
    refresh_display();
    popmsg("Click on new parent");
    int16_t x, y;
    uint16_t b;
    while (!mouse_read(&x, &y, &b)) {}
    refresh_display();
    SEGMENT* parent = nullptr;
    while (!parent) {
        wait_click(&x, &y);
        const OBJECT* o = where_screen_pt(nullptr, nullptr, x, y);
        // A selected object is refused, as its segment would be attached to itself below. A click
        // on nothing, or on an object without a segment, also leaves parent null and the loop
        // waits for another click.
        if (o && !selected(o)) parent = owner_of(o);
    }
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o; o = next_in_objlist(vs.views.world_list, o)) {
        SEGMENT* s = owner_of(o);
        if (!selected(o) || !s) continue;
        attach_segment(s, parent);
        update_segment(find_root_segment(parent));
    }
}

void save_figure(SEGMENT* figure)
{
    refresh_display();
    char name[name_size + 1];
    askfor("Filename: ", name, name_size);
    if (!name[0]) return;
    refresh_display();
    SAVE_FILE out;
    if (!save_open(&out, name, "w")) {
        save_report(&out, "Could not create file");
        wait_message("Could not create file");
        return;
    }
    char comment[name_size + 1];
    askfor("Comment: ", comment, name_size);
    // A comment is one statement: it ends before any character that would
    // end it or open or close a block.
    comment[std::strcspn(comment, ";{}")] = '\0';
    std::fprintf(out.file, "Comment = %s;\n", comment);
    const std::time_t now = std::time(nullptr);
    // ctime may return null, and the date then stays empty. Its text is 24 characters and a
    // newline, which fits the buffer; the newline is cut so that the closing semicolon stays on
    // the same line.
    char date[32] = "";
    if (const char* text = std::ctime(&now)) std::snprintf(date, sizeof date, "%s", text);
    date[std::strcspn(date, "\n")] = '\0';
    std::fprintf(out.file, "Comment = Saved from %s %s;\n", vs.sw.progname, date);
    writeseg(out.file, figure, 0);
    if (!save_close(&out, 1)) {
        save_report(&out, save_failed_text);
        wait_message(save_failed_text);
    }
}

void figure_commands()
{
    refresh_display();
    poptext(figure_menu);
    SEGMENT* owner = nullptr;
    // The first selected object that has a segment decides which figure the commands work on, even
    // when objects of several figures are selected.
    for (OBJECT* o = first_in_objlist(vs.views.world_list); o && !owner; o = next_in_objlist(vs.views.world_list, o))
        if (selected(o)) owner = owner_of(o);
    if (!owner) {
        wait_message("No objects selected!");
        return;
    }
    const int key = getkey();
    SEGMENT* figure = find_root_segment(owner);
    switch (key) {
    case 'F': case 'f': select_tree(figure); break;
    case 'D': case 'd': {
        refresh_display();
        popmsg("Delete entire figure! Are you sure?");
        const int answer = getkey();
        if (answer != 'Y' && answer != 'y') break;
        refresh_display();
        forget_hand_segments(figure);
        delete_segment(figure, discard_object);
        break;
    }
    case 'S': case 's': save_figure(figure); break;
    case 'C': case 'c': {
        int32_t x, y, z;
        if (!ask_offset(&x, &y, &z)) break;
        if (SEGMENT* c = copy_segment(figure, x, y, z, clone_object)) update_segment(c);
        break;
    }
    case 'I': case 'i': {
        int nsegs = 0, nverts = 0, npolys = 0;
        count_tree(figure, &nsegs, &nverts, &npolys);
        char text[text_size];
        std::snprintf(text, sizeof text, "%d segs, %d verts, %d polys", nsegs, nverts, npolys);
        wait_message(text);
        break;
    }
    default: break;
    }
}

// Choose Color: a click on the palette grid picks its entry; clicks below
// row 191 are ignored.
void choose_color()
{
    disp_palette();
    int16_t x, y;
    uint16_t b;
    while (!mouse_read(&x, &y, &b)) {}
    disp_palette();
    do wait_click(&x, &y);
    while (y > 191);
    // The cells are 10 pixels wide and 8 high, 16 to a row. A click at x 57, y 20 is in column 5
    // of row 2: 2 * 16 + 5 = 37.
    vs.tools.paint_color = static_cast<int16_t>((y / 8) * 16 + x / 10);
}

// Paint Polys: each left click paints the polygon under the pointer; a right
// click or a key ends it (the key stays in the buffer).
void paint_polys()
{
    refresh_display();
    for (;;) {
        if (pc::bioskey(1)) return;
        int16_t x, y;
        uint16_t b;
        while (!mouse_read(&x, &y, &b) && !pc::bioskey(1)) {}
        if (b & left_button) {
            int poly;
            if (OBJECT* o = where_screen_pt(&poly, nullptr, x, y)) {
                set_poly_color(o, poly, static_cast<uint16_t>(vs.tools.paint));
                refresh_display();
            }
        }
        if (b & right_button) return;
    }
}

}  // namespace

// The root is tested, not s, because other branches may still hold objects. The hand's tree is
// spared, since vs.glove points into it. With no objects left, delete_segment gets no callback. s
// may be freed on return, so the caller must not use it afterwards.
void drop_empty_tree(SEGMENT* s)
{
    SEGMENT* root = find_root_segment(s);
    if (!carries_objects(root) && !holds_hand(root)) delete_segment(root, nullptr);
}

// Builds the paint value from the chosen surface and color, so it must run after either changes.
// Absolute takes the palette entry as it is. The other types put the entry's low 8 bits in bits 4
// to 11 and the value 10 below them: entry 37 in Metal gives 37 * 16 = 0x250, plus 10 = 0x25A,
// with 0x2000 = 0x225A.
void set_paint()
{
    vs.tools.paint = vs.tools.paint_surface == 0
                         ? vs.tools.paint_color
                         : static_cast<int16_t>(vs.tools.paint_surface | (((vs.tools.paint_color * 16) & 0xFF0) + 10));
}

int do_mouse(int x, int y, int buttons)
{
    if (!(buttons & left_button)) return 0;
    if (OBJECT* o = where_screen_pt(nullptr, nullptr, x, y)) {
        const uint8_t flags = static_cast<uint8_t>(get_obj_flags(o) ^ OBJ_HIGHLIGHTED);
        set_obj_flags(o, flags);
        if (flags & OBJ_HIGHLIGHTED) highlight_obj(o);
        else unhighlight_obj(o);
    } else {
        popmsg("Not on any object");
        // The redraw asked for below would wipe the message at once, so it is held for 300 ms.
        pc::delay_ms(300);
    }
    vs.frame.redraw = 1;
    // One click toggles once, however long the button is held.
    int16_t mx, my;
    uint16_t b;
    do mouse_read(&mx, &my, &b);
    while (b & left_button);
    return 0;
}

int advanced()
{
    // Every pointer-driven command starts with the pointer at the eye.
    vs.tools.pointer.x = vs.tools.pointer.y = vs.tools.pointer.z = 0;
    for (int32_t& a : vs.tools.pointer.spare) a = 0;
    vs.tools.pointer.buttons = vs.tools.pointer.state = vs.tools.pointer.type = 0;
    vs.tools.pointer.xmult = vs.tools.pointer.zmult = vs.tools.pointer.ymult = 1;

    if (!count_selected()) {
        popmsg("No objects selected!");
        pc::delay_ms(600);
        return 0;
    }
    poptext(edit_menu);
    switch (getkey()) {
    case 'M': case 'm': move_selected(); break;
    case 'R': case 'r': turn_selected(false); break;
    case 'T': case 't': turn_selected(true); break;
    case 'A': case 'a': alter_selected(); break;
    case 'P': case 'p': paint_selected(); break;
    case 'I': case 'i': info_selected(); break;
    case 'S': case 's': save_selected(); break;
    case 'C': case 'c': copy_selected(); break;
    case 'D': case 'd': delete_selected(); break;
    case 'U': case 'u': unselect_all(); break;
    case 'H': case 'h': hack_off_selected(); break;
    case 'J': case 'j': join_selected(); break;
    case 'F': case 'f': figure_commands(); break;
    default: break;
    }
    return 0;
}

int new_features()
{
    // Choose Color waits for a click and would not return without a mouse. The result is 3 in this
    // case and 0 in the others.
    if (!vs.have_mouse) {
        wait_message("No mouse");
        return 3;
    }
    poptext(paint_menu);
    switch (getkey()) {
    case 'S': case 's': {
        poptext(paint_surface_menu);
        const int kind = surface_of_key(getkey());
        if (kind >= 0) vs.tools.paint_surface = surface_codes[kind];
        set_paint();
        refresh_display();
        break;
    }
    case 'C': case 'c':
        choose_color();
        set_paint();
        refresh_display();
        break;
    case 'P': case 'p': paint_polys(); break;
    default: break;
    }
    return 0;
}

// Handles seg, then calls itself for the children of seg. Starting from the children keeps the
// walk inside the tree: siblings of the first segment are not touched. A segment may have no
// object and is then just passed through.
void select_tree(SEGMENT* seg)
{
    if (OBJECT* o = seg_getrep(seg)) highlight_obj(o);
    for (SEGMENT* c = child_segment(seg); c; c = sibling_segment(c)) select_tree(c);
}

void count_tree(SEGMENT* seg, int* nsegs, int* nverts, int* npolys)
{
    ++*nsegs;
    if (OBJECT* o = seg_getrep(seg)) {
        int nv, np;
        get_obj_info(o, &nv, &np, nullptr, 0);
        *nverts += nv;
        *npolys += np;
    }
    for (SEGMENT* c = child_segment(seg); c; c = sibling_segment(c)) count_tree(c, nsegs, nverts, npolys);
}

void pointer_to_world(POINTER* p, VIEW* v, int32_t* x, int32_t* y, int32_t* z)
{
    MATRIX m, inv;
    make_matrix(m, v->tilt, v->pan, v->roll, v->eye_x, v->eye_y, v->eye_z);
    inverse_matrix(m, inv);
    *x = p->x;
    *y = p->y;
    *z = p->z;
    // The pointer is held relative to the view, so the inverse of the view's matrix carries it
    // into world coordinates. matrix_point changes x, y and z in place, which is why the pointer's
    // values are copied first and stay as they were.
    matrix_point(inv, x, y, z);
}

// Gives a loaded object a place in the world and a segment of its own, and
// raises move_unit to a fifth of its size. False when no segment could be
// made: the object then stays in the world without owner.
bool adopt_loaded_object(OBJECT* obj)
{
    add_to_objlist(vs.views.world_list, obj);
    SEGMENT* s = new_seg(nullptr);
    if (s) {
        seg_setrep(s, obj);
        update_segment(s);
    }
    set_object_owner(obj, s);
    int32_t x, y, z;
    const int32_t unit = object_bounds(obj, &x, &y, &z) / 5;
    // The unit only grows here: after objects whose bounds give 1000 and then 500, the fifths are
    // 200 and 100, and a move_unit that was lower before stays at 200.
    if (unit > vs.orbit.move_unit) vs.orbit.move_unit = unit;
    return s != nullptr;
}

// Callback for delete_segment when a whole figure is deleted. The object leaves the list first,
// since the list must not point at freed memory.
void discard_object(OBJECT* obj)
{
    remove_from_objlist(vs.views.world_list, obj);
    delete_obj(obj);
}

// Callback for copy_segment: seg is the new segment, and it becomes the owner of the copy in place
// of the segment of obj. Null when copy_obj fails; the world list is then unchanged.
OBJECT* clone_object(OBJECT* obj, SEGMENT* seg)
{
    int nv, np;
    char name[501];
    // At most 500 characters are asked for and byte 501 is the terminator, so a longer name is cut
    // and still ended.
    get_obj_info(obj, &nv, &np, name, 500);
    name[500] = '\0';
    OBJECT* copy = copy_obj(obj, nv, np, name);
    if (copy) {
        add_to_objlist(vs.views.world_list, copy);
        set_object_owner(copy, seg);
        unhighlight_obj(copy);  // copies start unselected
    }
    return copy;
}

}  // namespace viewer
