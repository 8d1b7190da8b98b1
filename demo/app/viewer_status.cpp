// Status displays: the view's status panel, the world count, the palette
// grid and the screen capture.
#include "demo/app/viewer_status.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "demo/app/save.h"
#include "demo/app/userint.h"
#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_state.h"
#include "demo/devices/mouse.h"
#include "demo/render/pcxmodey.h"
#include "demo/render/render.h"

namespace viewer {

namespace {

constexpr int status_count = 6;
constexpr int line_size = 80;

}  // namespace

// Pads on the left only, and an odd blank is dropped: a 6-character line in a width of 31 gets (31
// - 6) / 2 = 12 blanks. A line as wide as the width or wider stays as it is.
void center_line(char* line, int width)
{
    const int len = static_cast<int>(std::strlen(line));
    if (len == 0) return;
    const int blanks = (width - len) / 2;
    if (blanks <= 0) return;
    // The ranges may overlap, hence memmove; the extra byte carries the terminator along. The text
    // must move before the blanks overwrite its old place.
    std::memmove(line + blanks, line, static_cast<size_t>(len) + 1);
    std::memset(line, ' ', static_cast<size_t>(blanks));
}

int disp_status(VIEW* view)
{
    // Room for the longest line centred in the widest, with its terminator.
    static char lines[status_count][2 * line_size];
    std::snprintf(lines[0], line_size, "STATUS");
    // Stays empty through the centring, which returns at length 0, and so separates the title from
    // the values.
    lines[1][0] = '\0';
    std::snprintf(lines[2], line_size, "X = %" PRId32 "  Y = %" PRId32 "  Z = %" PRId32, view->eye_x, view->eye_y,
                  view->eye_z);
    // The angles are 16.16 fixed point; the division drops the fraction towards zero, so -98304
    // (-1.5) shows as -1.
    std::snprintf(lines[3], line_size, "Pan = %" PRId32 "   Tilt = %" PRId32 "   Roll = %" PRId32 "  ",
                  view->pan / 65536, view->tilt / 65536, view->roll / 65536);
    std::snprintf(lines[4], line_size, "Zoom = %" PRId32, view->zoom / 65536);
    std::snprintf(lines[5], line_size, "Hither = %" PRId32 "  Yon = %" PRId32, view->hither, view->yon);

    // The title needs no measuring: the angle line alone has at least 31 characters, its two
    // trailing blanks included.
    int width = 0;
    for (int i = 2; i < status_count; ++i) {
        const int len = static_cast<int>(std::strlen(lines[i]));
        if (len > width) width = len;
    }
    const char* list[status_count + 1];
    for (int i = 0; i < status_count; ++i) {
        center_line(lines[i], width);
        list[i] = lines[i];
    }
    list[status_count] = nullptr;
    poptext(list);
    return 0;
}

WORLD_COUNT count_objects(OBJLIST* list, bool selected_only)
{
    WORLD_COUNT n = {0, 0, 0};
    for (OBJECT* o = first_in_objlist(list); o; o = next_in_objlist(list, o)) {
        // Skipped before anything is added, so an unselected object counts in none of the three
        // totals.
        if (selected_only && !(get_obj_flags(o) & OBJ_HIGHLIGHTED)) continue;
        int nv, np;
        get_obj_info(o, &nv, &np, nullptr, 0);
        ++n.objects;
        n.verts += nv;
        n.polys += np;
    }
    return n;
}

int disp_info(OBJLIST* list)
{
    const WORLD_COUNT n = count_objects(list, false);
    char text[line_size];
    std::snprintf(text, sizeof text, "%ld object%s, %ld vertices, %ld polygon%s", n.objects, plural(n.objects),
                  n.verts, n.polys, plural(n.polys));
    wait_message(text);
    return 0;
}

void disp_palette()
{
    // The cursor is off the page while the boxes are drawn, and returns to the page it was taken
    // from.
    const int page = mouse_hide();
    // Colours run along the rows: row 2, column 3 shows 16 * 2 + 3 = 35, with its corner at (30,
    // 16).
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 16; ++k) user_box(10 * k, 8 * r, 10 * k + 9, 8 * r + 8, 16 * r + k);
    mouse_show(page);
}

int save_pcx_file()
{
    refresh_display();
    // One character more than the 20 asked for, for the terminator.
    char name[21];
    askfor("File to save to? ", name, 20);
    if (!name[0]) return 1;
    refresh_display();  // the prompt must not be in the picture
    SAVE_FILE out;
    if (!save_open(&out, name, "wb")) {
        save_report(&out, "Could not open file");
        wait_message("Could not open file");
        return 3;
    }
    // Keeps the cursor out of the picture. Hides nest, so the matching mouse_show comes before the
    // result is looked at and runs after a failed write too.
    mouse_hide();
    const int written = save_pcx(out.file, vs.frame.display_page);
    mouse_show(vs.frame.display_page);
    // The file is closed whether or not the picture was written; a failed write and a failed close
    // both end in status 3.
    if (!save_close(&out, written == 0)) {
        save_report(&out, save_failed_text);
        wait_message(save_failed_text);
        return 3;
    }
    return 0;
}

}  // namespace viewer
