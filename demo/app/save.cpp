/*
 * Opens, finishes and reports the viewer's files on top of the pc file calls, keeping the reason
 * of a failure as text. A save goes through save_open, writes to the returned stream and ends with
 * save_close; the SAVE_FILE carries its name and reason from one step to the next, for
 * save_report. open_for_reading leaves its reason in the shared vs.files.open_failure, which the
 * next open overwrites. note_polygon_limit compares the loaded world with MAX_SORT_ENTRIES and
 * warns once.
 */
#include "demo/app/save.h"

#include <cstring>
#include <string>

#include "demo/app/viewer_state.h"
#include "demo/render/pipeline.h"
#include "pc/readfile.h"

namespace viewer {

std::FILE* save_open(SAVE_FILE* s, const char* name, const char* mode)
{
    s->file = nullptr;
    s->save = nullptr;
    s->why[0] = '\0';
    const size_t len = std::strlen(name);
    // The name is stored before its length is checked, so save_report can still show a refused
    // name, cut to its first 80 characters.
    std::snprintf(s->name, sizeof s->name, "%s", name);
    if (len == 0 || len > SAVE_NAME_MAX) {
        std::snprintf(s->why, sizeof s->why, "the name is longer than %d characters", SAVE_NAME_MAX);
        return nullptr;
    }
    std::string why;
    s->save = pc::save_start(name, std::strchr(mode, 'b') != nullptr, &why);
    s->file = pc::save_stream(s->save);
    std::snprintf(s->why, sizeof s->why, "%s", why.c_str());
    return s->file;
}

int save_close(SAVE_FILE* s, int written)
{
    std::string why;
    const bool ok = pc::save_finish(s->save, written != 0, &why);
    s->save = nullptr;
    s->file = nullptr;
    // With `written` 0 the run-time may give no reason, so a text of our own stands in.
    std::snprintf(s->why, sizeof s->why, "%s", why.empty() && !ok ? "the content could not be made" : why.c_str());
    return ok ? 1 : 0;
}

void save_report(const SAVE_FILE* s, const char* text)
{
    std::fprintf(stderr, "%s '%s': %s\n", text, s->name, s->why[0] ? s->why : "unknown reason");
}

const char* const save_failed_text = "Could not write file";

std::FILE* open_for_reading(const char* name, const char* mode)
{
    std::string why;
    std::FILE* f = pc::open_read(name, std::strchr(mode, 'b') != nullptr, &why);
    std::snprintf(vs.files.open_failure, sizeof vs.files.open_failure, "%s", why.c_str());
    return f;
}

void note_polygon_limit(OBJLIST* world)
{
    if (vs.files.polygon_limit_said || !world) return;
    long total = 0;
    const OBJECT* largest = nullptr;
    for (OBJECT* o = first_in_objlist(world); o; o = next_in_objlist(world, o)) {
        total += o->npolys;
        if (!largest || o->npolys > largest->npolys) largest = o;
    }
    if (total <= MAX_SORT_ENTRIES) return;
    vs.files.polygon_limit_said = true;
    if (largest->npolys > MAX_SORT_ENTRIES)
        std::fprintf(stderr, "Object '%s' holds %d polygons; a frame draws at most %d, so it and what lies behind "
                             "it are not all shown\n",
                     largest->name ? largest->name : "", largest->npolys, MAX_SORT_ENTRIES);
    else
        std::fprintf(stderr, "The world holds %ld polygons; a frame draws at most %d, so not all of them are shown\n",
                     total, MAX_SORT_ENTRIES);
}

}  // namespace viewer
