// Figure file reader and writer.
#include "demo/world/segio.h"

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo/world/plg.h"
#include "demo/world/words.h"
#include "pc/readfile.h"

// Turns brace-nested figure text into a tree of SEGMENTs and writes such a tree back as text.
// readseg starts read_block, which calls itself for each '{' and passes the text before each ';'
// to process_statement, where the leading keyword picks the action. A plgfile statement configures
// the PLG loader, loads one object and attaches it to the segment. The object list, segment table
// and opener are shared settings, so they have to be set before readseg runs. Failures in
// statements are left in readseg_err, which nothing here sets back to 0.
int16_t readseg_err = 0;

namespace {

// While this is null, loaded objects are attached to their segments but put on no list.
OBJLIST* seg_objlist = nullptr;
// The caller's array, filled by segnum statements; it has to stay valid while figures are read.
SEGMENT** seg_table = nullptr;
int seg_table_count = 0;
SEGIO_OPEN_FN open_file = nullptr;

// Static because the PLG loader keeps the pointer it is given instead of copying the map.
uint16_t colormap[COLORMAP_MAX];
int colormap_count = 0;

// The figure being read held a NUL byte or could not be read: no text file
// does, so reading stops there (and an endless device cannot hold it).
bool figure_broken = false;

// Opens a colour map or part file; one that cannot be opened is named on
// the error stream, with the reason when the run-time gives one.
std::FILE* open_named(const char* name, const char* mode)
{
    // Stays empty when a caller's opener is used, so the message then ends after the name.
    std::string why;
    std::FILE* f = open_file ? open_file(name, mode) : pc::open_read(name, false, &why);
    if (!f) std::fprintf(stderr, "Could not open figure part '%s'%s%s\n", name, why.empty() ? "" : ": ", why.c_str());
    return f;
}

// Tests a prefix only, and folds only s, so word must be given in lower case. A shorter s fails at
// its terminator.
bool starts_with_nocase(const char* s, const char* word)
{
    for (; *word; ++s, ++word)
        if (std::tolower(static_cast<unsigned char>(*s)) != *word) return false;
    return true;
}

// Reads a statement the way a formatted-input pattern does: blanks in a
// pattern match any whitespace (also none), other characters match exactly,
// and each value skips leading whitespace.
struct Scan {
    const char* p;

    // On a mismatch p stays where the match stopped, so a caller gives up on the statement instead
    // of trying another pattern.
    bool lit(const char* pattern)
    {
        for (; *pattern; ++pattern) {
            if (*pattern == ' ') {
                while (std::isspace(static_cast<unsigned char>(*p))) ++p;
            } else if (*p == *pattern) {
                ++p;
            } else {
                return false;
            }
        }
        return true;
    }

    bool word(char* out, int max) { return next_word(&p, out, max); }

    bool real(float* v)
    {
        char* end = nullptr;
        const float f = std::strtof(p, &end);
        // No number found: *v keeps the default the caller put there.
        if (end == p) return false;
        *v = f;
        p = end;
        return true;
    }

    bool integer(int32_t* v)
    {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        // strtol leaves end at p when there are no digits; *v is then untouched. Larger values are
        // clamped because long may be wider than 32 bits.
        if (end == p) return false;
        *v = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
        p = end;
        return true;
    }
};

// 45.5 gives 45.5 * 65536 = 2981888. The product is a double, so float_to_long can saturate angles
// too large for 16.16.
int32_t degrees(float d) { return float_to_long(d * 65536.0); }

// Works in a fixed order: parse, read the colour map, set up the loader, load, then swap the
// object in. A failure at any step returns before the swap, so an object loaded earlier stays on
// the segment.
void plgfile_statement(const char* text, SEGMENT* s)
{
    char file[FIGURE_STATEMENT_MAX + 1] = "", map[FIGURE_STATEMENT_MAX + 1] = "";
    float sx = 1.0f, sy = 1.0f, sz = 1.0f;
    int32_t shx = 0, shy = 0, shz = 0, sort = 0;
    Scan in{text};
    if (!in.lit("plgfile = ") || !in.word(file, FIGURE_STATEMENT_MAX)) {
        readseg_err = SEGIO_CANNOT_OPEN;
        return;
    }
    // Each part may be cut off from the end: reading stops at the first missing one.
    (void)(in.lit(" scale ") && in.real(&sx) && in.lit(",") && in.real(&sy) && in.lit(",") && in.real(&sz) &&
           in.lit(" shift ") && in.integer(&shx) && in.lit(",") && in.integer(&shy) && in.lit(",") &&
           in.integer(&shz) && in.lit(" sort ") && in.integer(&sort) && in.lit(" map ") &&
           in.word(map, FIGURE_STATEMENT_MAX));

    // Drops the map of an earlier statement; with a count of 0 the loader replaces no colours.
    colormap_count = 0;
    if (map[0]) {
        std::FILE* mf = open_named(map, "r");
        if (!mf) {
            readseg_err = SEGIO_CANNOT_OPEN;
            return;
        }
        colormap_count = read_colormap(mf, colormap, COLORMAP_MAX);
        std::fclose(mf);
        if (colormap_count < 0) {  // not a text file: as good as none
            colormap_count = 0;
            readseg_err = SEGIO_CANNOT_OPEN;
            return;
        }
    }
    // Loader settings last until changed, so all of them are set each time, defaults included;
    // otherwise one part's scale or shift would carry over to the next.
    set_loadplg_scale(sx, sy, sz);
    set_loadplg_offset(shx, shy, shz);
    set_loadplg_depthsort(sort);
    set_loadplg_colormap(colormap, colormap_count);
    // Recorded before the part is opened, so writeseg can still write the plgfile line if loading
    // fails.
    seg_set_load_info(s, file, sx, sy, sz, shx, shy, shz);

    std::FILE* pf = open_named(file, "r");
    if (!pf) {
        readseg_err = SEGIO_CANNOT_OPEN;
        return;
    }
    // Restarts the line count, so that say_load_error reports a line of this part.
    set_loadplg_source(file);
    OBJECT* obj = load_plg(pf);
    std::fclose(pf);
    if (!obj) {
        // A null object with load_err 0 means the file ended before any header: there is no loader
        // message to give, but the statement still failed.
        if (load_err) say_load_error();
        readseg_err = SEGIO_NO_OBJECT;
        return;
    }
    // A later plgfile statement of the same block replaces the object; the
    // earlier one goes, so that no object is left with a stale owner.
    if (OBJECT* old = seg_getrep(s)) {
        // Must come before the deletion, or the list would keep a pointer to a freed object.
        if (seg_objlist) remove_from_objlist(seg_objlist, old);
        delete_obj(old);
    }
    seg_setrep(s, obj);
    set_object_owner(obj, s);
    if (seg_objlist) add_to_objlist(seg_objlist, obj);
}

// minx = 10; maxrz = 45.5; and so on: one limit, linear or angular.
void limit_statement(const char* text, SEGMENT* s, bool is_max)
{
    // Skips "min" or "max", both three characters long.
    const char* p = text + 3;
    const bool angular = std::tolower(static_cast<unsigned char>(*p)) == 'r';
    if (angular) ++p;
    const char axis = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (axis != 'x' && axis != 'y' && axis != 'z') return;
    const char* eq = std::strchr(p, '=');
    if (!eq) return;
    // Limits are laid out as min, max pairs for x, y, z, linear ones first. maxry gives LIM_MINRX
    // + 2 * 1 + 1, the fourth angular slot.
    const int k = (angular ? LIM_MINRX : LIM_MINX) + 2 * (axis - 'x') + (is_max ? 1 : 0);
    int32_t values[LIM_COUNT] = {};
    if (angular) values[k] = degrees(std::strtof(eq + 1, nullptr));
    else {
        const long n = std::strtol(eq + 1, nullptr, 10);
        values[k] = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
    }
    // The mask has only bit k set, marking the one slot of values that was filled in.
    set_seg_limits(s, values, 1u << k);
}

// White space before a word, a byte-order mark read as white space too.
const char* skip_space(const char* p)
{
    for (;;) {
        if (std::isspace(static_cast<unsigned char>(*p))) ++p;
        else if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
        else return p;
    }
}

// Unknown keywords are ignored without an error.
void process_statement(char* stmt, SEGMENT* s)
{
    const char* text = skip_space(stmt);

    if (starts_with_nocase(text, "plgfile")) {
        plgfile_statement(text, s);
    } else if (starts_with_nocase(text, "pos")) {
        Scan in{text};
        int32_t x, y, z;
        // The segment moves only when all three numbers were read; a partial statement changes
        // nothing.
        if (in.lit("pos = ") && in.integer(&x) && in.lit(",") && in.integer(&y) && in.lit(",") && in.integer(&z))
            abs_move_segment(s, x, y, z);
    } else if (starts_with_nocase(text, "rot")) {
        Scan in{text};
        float rx, ry, rz;
        if (in.lit("rot = ") && in.real(&rx) && in.lit(",") && in.real(&ry) && in.lit(",") && in.real(&rz))
            abs_rot_segment(s, degrees(rx), degrees(ry), degrees(rz));
    } else if (starts_with_nocase(text, "min")) {
        limit_statement(text, s, false);
    } else if (starts_with_nocase(text, "max")) {
        limit_statement(text, s, true);
    } else if (starts_with_nocase(text, "name")) {
        const char* eq = std::strchr(text, '=');
        if (!eq) {
            readseg_err = SEGIO_NO_EQUALS;
            return;
        }
        ++eq;
        while (std::isspace(static_cast<unsigned char>(*eq))) ++eq;
        // The name runs to the end of the statement, trailing blanks included.
        seg_setname(s, eq);
    } else if (starts_with_nocase(text, "segnum")) {
        Scan in{text};
        int32_t n;
        // Numbers outside the table are ignored; if two segments claim the same number, the later
        // one wins.
        if (in.lit("segnum = ") && in.integer(&n) && seg_table && n >= 0 && n < seg_table_count) seg_table[n] = s;
    }
}

// Expects the block's opening brace to be consumed already and returns after its '}' or at end of
// file. The outermost call reads from wherever the stream stands, so a '{' met there opens a
// child. Text not closed by ';' before the end of the block is dropped.
SEGMENT* read_block(std::FILE* in, SEGMENT* parent, int depth)
{
    // Bounds the recursion, since each level holds a statement buffer on the stack.
    if (depth > FIGURE_DEPTH_MAX) return nullptr;
    SEGMENT* s = new_seg(parent);
    if (!s) return nullptr;
    char stmt[FIGURE_STATEMENT_MAX + 1];
    int len = 0;
    for (int c; !figure_broken && (c = std::fgetc(in)) != EOF;) {
        if (c == 0) {
            // Each level tests this flag before reading on, so one NUL byte unwinds the whole
            // nest.
            figure_broken = true;
        } else if (c == '{') {
            read_block(in, s, depth + 1);
        } else if (c == '}') {
            return s;
        } else if (c == ';') {
            stmt[len] = 0;
            process_statement(stmt, s);
            len = 0;
        } else if (len < FIGURE_STATEMENT_MAX) {
            // Characters past the limit are dropped, which keeps room for the terminator.
            stmt[len++] = static_cast<char>(c);
        }
    }
    // fgetc returns EOF for a read error as well; only ferror tells it from a normal end.
    if (std::ferror(in)) figure_broken = true;
    return s;
}

// Passed to delete_segment, so that objects leave the list before they are freed.
void delete_loaded_object(OBJECT* obj)
{
    if (seg_objlist) remove_from_objlist(seg_objlist, obj);
    delete_obj(obj);
}

// The segment table must not keep segments of a figure that is thrown away.
void forget_segments(const SEGMENT* s)
{
    // Scans the whole table, because several segnum statements may have given one segment several
    // numbers.
    for (int i = 0; i < seg_table_count; ++i)
        if (seg_table[i] == s) seg_table[i] = nullptr;
    for (const SEGMENT* c = s->child; c; c = c->sibling) forget_segments(c);
}

void indent(std::FILE* out, int level)
{
    for (int i = 0; i < level; ++i) std::fputc('\t', out);
}

}  // namespace

void set_readseg_objlist(OBJLIST* list) { seg_objlist = list; }

void set_readseg_seglist(SEGMENT** table, int count)
{
    seg_table = table;
    // A null table forces the count to 0, which keeps forget_segments from indexing it.
    seg_table_count = table ? count : 0;
}

void set_readseg_opener(SEGIO_OPEN_FN open) { open_file = open; }

// Returns the number of entries, or -1 for a NUL byte or a read error. Each line fills one entry,
// and a blank line gives 0, so the third line is always map[2].
int read_colormap(std::FILE* in, uint16_t* map, int max)
{
    int count = 0;
    char line[COLORMAP_LINE_MAX + 1];
    while (count < max) {
        // One line (ended by LF, CR or CR LF), cut at its 99th character;
        // the rest of it is skipped.
        int len = 0, c;
        while ((c = std::fgetc(in)) != EOF && c != '\n' && c != '\r') {
            if (c == 0) return -1;
            if (len < COLORMAP_LINE_MAX) line[len++] = static_cast<char>(c);
        }
        // Takes the LF of a CR LF pair; any other character belongs to the next line and is put
        // back.
        if (c == '\r' && (c = std::fgetc(in)) != '\n' && c != EOF) std::ungetc(c, in);
        if (std::ferror(in)) return -1;
        if (c == EOF && len == 0) break;
        line[len] = 0;
        // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0; the low 16 bits are
        // kept.
        map[count++] = static_cast<uint16_t>(std::strtoul(skip_space(line), nullptr, 0));
        // A last line without a line end has been counted by now.
        if (c == EOF) break;
    }
    return count;
}

// A figure with a NUL byte or read error is thrown away whole and gives null. A part that fails to
// load only sets readseg_err, and the tree is still returned.
SEGMENT* readseg(std::FILE* in, SEGMENT* parent)
{
    figure_broken = false;
    SEGMENT* s = read_block(in, parent, 1);
    if (figure_broken && s) {
        // Has to run before the deletion, because it walks the tree to find the entries to clear.
        forget_segments(s);
        delete_segment(s, delete_loaded_object);
        s = nullptr;
    }
    figure_broken = false;
    return s;
}

// Writes one block and calls itself for the children, in the statement forms process_statement
// reads. level is the number of leading tabs.
int writeseg(std::FILE* out, const SEGMENT* s, int level)
{
    indent(out, level);
    std::fprintf(out, "{\n");
    if (s->name) {
        indent(out, level);
        std::fprintf(out, "name = %s;\n", s->name);
    }
    indent(out, level);
    std::fprintf(out, "pos = %" PRId32 ",%" PRId32 ",%" PRId32 ";\n", s->x, s->y, s->z);
    indent(out, level);
    // Back from 16.16 to degrees: 2981888 is written as 45.500000.
    std::fprintf(out, "rot = %f,%f,%f;\n", s->rx / 65536.0, s->ry / 65536.0, s->rz / 65536.0);
    if (const LIMITS* l = s->limits) {
        static const char* const names[LIM_COUNT] = {"minx",  "maxx",  "miny",  "maxy",  "minz",  "maxz",
                                                     "minrx", "maxrx", "minry", "maxry", "minrz", "maxrz"};
        for (int k = 0; k < LIM_COUNT; ++k) {
            // Only limits whose mask bit is set are written.
            if (!(l->mask & (1u << k))) continue;
            indent(out, level);
            if (k < LIM_MINRX) std::fprintf(out, "%s = %" PRId32 ";\n", names[k], l->value[k]);
            else std::fprintf(out, "%s = %f;\n", names[k], l->value[k] / 65536.0);
        }
    }
    if (s->load_file) {
        indent(out, level);
        // The sort mode is not part of the recorded load info, so it comes from the attached
        // object, or is 0 without one.
        std::fprintf(out, "plgfile = %s scale %f,%f,%f shift %" PRId32 ",%" PRId32 ",%" PRId32 " sort %d;\n",
                     s->load_file, static_cast<double>(s->load_scale_x), static_cast<double>(s->load_scale_y),
                     static_cast<double>(s->load_scale_z), s->load_shift_x, s->load_shift_y, s->load_shift_z,
                     s->rep ? static_cast<int>(s->rep->sorting) : 0);
    }
    for (const SEGMENT* c = s->child; c; c = c->sibling) writeseg(out, c, level + 1);
    indent(out, level);
    std::fprintf(out, "}\n");
    return 0;
}
