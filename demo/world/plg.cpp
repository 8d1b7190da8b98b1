// PLG object file reader and writer.
#include "demo/world/plg.h"

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "demo/world/words.h"

int16_t load_err = 0;

namespace {

int32_t offset_x = 0, offset_y = 0, offset_z = 0;
float scale_x = 1.0f, scale_y = 1.0f, scale_z = 1.0f;
uint16_t sort_mode = 0;
const uint16_t* color_map = nullptr;
int color_map_count = 0;

// One line buffer: 999 characters and the terminator.
constexpr int LINE_SIZE = 1000;

// Where the loader is in its file, for messages: the name given to
// set_loadplg_source and the lines read since.
char source_name[256] = "";
long source_line = 0;   // lines ended so far
long current_line = 1;  // the line read last (at the end: the one after the last)

enum class Line { content, end, broken };

// Reads one line as fgets does (at most LINE_SIZE - 1 characters; a longer
// line goes on as the next), but a CR, a LF or CR LF ends it. False at end
// of file; *broken for a NUL byte or a read error.
bool read_line(std::FILE* in, char* buf, bool* broken)
{
    int n = 0, c = 0;
    current_line = source_line + 1;
    while (n < LINE_SIZE - 1 && (c = std::fgetc(in)) != EOF) {
        if (c == 0) {
            *broken = true;
            return false;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && (c = std::fgetc(in)) != '\n' && c != EOF) std::ungetc(c, in);
            ++source_line;
            break;
        }
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = 0;
    if (c == EOF && std::ferror(in)) *broken = true;
    return !*broken && (n > 0 || c != EOF);
}

// A byte-order mark where white space may stand (at the line's start or
// after a blank) is taken out, as if it were not there.
void drop_byte_order_marks(char* s)
{
    for (char* p = s; (p = std::strstr(p, "\xEF\xBB\xBF")) != nullptr;) {
        if (p == s || std::isspace(static_cast<unsigned char>(p[-1]))) std::memmove(p, p + 3, std::strlen(p + 3) + 1);
        else p += 3;
    }
}

// Reads lines until one has content after the comments are cut. A NUL byte
// or a read error is no text: `broken`, so that a device of endless zeros
// ends the reading instead of giving empty lines for ever.
Line read_content_line(std::FILE* in, char* buf)
{
    bool broken = false;
    while (read_line(in, buf, &broken)) {
        drop_byte_order_marks(buf);
        strip_comment(buf);
        if (buf[0]) return Line::content;
    }
    return broken ? Line::broken : Line::end;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The next token separated by blanks or tabs, as strtok would give it.
char* next_token(char** cursor)
{
    char* p = *cursor;
    while (*p && is_blank(*p)) ++p;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* start = p;
    while (*p && !is_blank(*p)) ++p;
    if (*p) *p++ = 0;
    *cursor = p;
    return start;
}

// A decimal count as atol reads it, saturated to the long range.
long decimal(const char* s) { return std::strtol(s, nullptr, 10); }

// Three floating-point numbers separated by whitespace.
bool parse_vertex(const char* s, float* v)
{
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        v[i] = std::strtof(s, &end);
        if (end == s) return false;
        s = end;
    }
    return true;
}

int32_t scaled(float v, float scale, int32_t offset)
{
    const float product = v * scale;
    return wrap_add(float_to_long(product), offset);
}

void fail(OBJECT* obj, int16_t code)
{
    delete_obj(obj);
    load_err = code;
}

struct ErrorText {
    int16_t code;
    const char* text;
};
constexpr ErrorText error_texts[] = {
    {PLG_BAD_HEADER, "an object's first line needs a name, a vertex count and a polygon count"},
    {PLG_NO_OBJECT, "counts must be 1 to 32767 (or memory ran out)"},
    {PLG_EOF_VERTICES, "the file ends inside the vertex list"},
    {PLG_BAD_VERTEX, "a vertex needs three numbers"},
    {PLG_EOF_POLYGONS, "the file ends inside the polygon list"},
    {PLG_NO_COUNT, "a polygon needs a colour and a point count"},
    {PLG_BAD_POINTS, "a polygon's point count must be 1 to 32767 and match its vertex numbers"},
    {PLG_BAD_INDEX, "a vertex number outside the object's vertices"},
};

}  // namespace

void strip_comment(char* s)
{
    if (char* p = std::strchr(s, '\n')) *p = 0;
    if (char* p = std::strchr(s, '#')) *p = 0;
    if (char* p = std::strchr(s, '*')) *p = 0;
}

void set_loadplg_offset(int32_t x, int32_t y, int32_t z)
{
    offset_x = x;
    offset_y = y;
    offset_z = z;
}

void set_loadplg_scale(float x, float y, float z)
{
    scale_x = x;
    scale_y = y;
    scale_z = z;
}

void set_loadplg_source(const char* name)
{
    std::snprintf(source_name, sizeof source_name, "%s", name ? name : "");
    source_line = 0;
    current_line = 1;
}

const char* load_error_text(int code)
{
    for (const ErrorText& e : error_texts)
        if (e.code == code) return e.text;
    return "not a PLG file";
}

void say_load_error()
{
    if (!load_err) return;
    std::fprintf(stderr, "Load error: %d in '%s' line %ld: %s\n", load_err, source_name,
                 current_line, load_error_text(load_err));
}

void set_loadplg_depthsort(int mode) { sort_mode = static_cast<uint16_t>(mode); }

void set_loadplg_colormap(const uint16_t* map, int count)
{
    color_map = map;
    color_map_count = map ? count : 0;
}

OBJECT* load_plg(std::FILE* in)
{
    char buf[LINE_SIZE];
    const Line header = read_content_line(in, buf);
    if (header != Line::content) {
        load_err = header == Line::end ? 0 : PLG_BAD_HEADER;
        return nullptr;
    }

    char name[PLG_NAME_MAX + 1], nv_word[LINE_SIZE], np_word[LINE_SIZE];
    const char* cursor = buf;
    if (!next_word(&cursor, name, PLG_NAME_MAX) || !next_word(&cursor, nv_word, LINE_SIZE - 1) ||
        !next_word(&cursor, np_word, LINE_SIZE - 1)) {
        load_err = PLG_BAD_HEADER;
        return nullptr;
    }
    // Counts that do not fit the 16-bit fields refuse the object, never wrap.
    const long nv = decimal(nv_word), np = decimal(np_word);
    OBJECT* obj = nullptr;
    if (nv >= 1 && nv <= MAX_OBJ_COUNT && np >= 1 && np <= MAX_OBJ_COUNT)
        obj = new_obj(static_cast<int>(nv), static_cast<int>(np), name);
    if (!obj) {
        load_err = PLG_NO_OBJECT;
        return nullptr;
    }

    for (long i = 0; i < nv; ++i) {
        if (const Line l = read_content_line(in, buf); l != Line::content) {
            fail(obj, l == Line::end ? PLG_EOF_VERTICES : PLG_BAD_VERTEX);
            return nullptr;
        }
        float v[3];
        if (!parse_vertex(buf, v)) {
            fail(obj, PLG_BAD_VERTEX);
            return nullptr;
        }
        add_vertex(obj, scaled(v[0], scale_x, offset_x), scaled(v[1], scale_y, offset_y),
                   scaled(v[2], scale_z, offset_z));
    }

    for (long i = 0; i < np; ++i) {
        if (const Line l = read_content_line(in, buf); l != Line::content) {
            fail(obj, l == Line::end ? PLG_EOF_POLYGONS : PLG_NO_COUNT);
            return nullptr;
        }
        char* cursor = nullptr;
        unsigned color = static_cast<unsigned>(std::strtoul(buf, &cursor, 0)) & 0xFFFF;
        if ((color & 0x8000) && color_map && static_cast<int>(color & 0x7FFF) < color_map_count)
            color = color_map[color & 0x7FFF];
        const char* count_word = next_token(&cursor);
        if (!count_word) {
            fail(obj, PLG_NO_COUNT);
            return nullptr;
        }
        const long count = decimal(count_word);
        POLYGON* p = (count >= 1 && count <= MAX_OBJ_COUNT) ? add_poly(obj, color, static_cast<int>(count)) : nullptr;
        if (!p) {
            fail(obj, PLG_BAD_POINTS);
            return nullptr;
        }
        for (long k = 0; k < count; ++k) {
            const char* index_word = next_token(&cursor);
            if (!index_word) {
                fail(obj, PLG_BAD_POINTS);
                return nullptr;
            }
            const long index = decimal(index_word);
            if (index < 0 || index >= nv) {
                fail(obj, PLG_BAD_INDEX);
                return nullptr;
            }
            add_point(obj, p, static_cast<int>(index));
        }
    }

    compute_obj(obj);
    set_object_sorting(obj, sort_mode);
    load_err = 0;
    return obj;
}

int save_plg(const OBJECT* obj, std::FILE* out) { return save_plg_colors(obj, out, 0x7FFF); }

int save_plg_colors(const OBJECT* obj, std::FILE* out, unsigned color_mask)
{
    // An object always gets a name word, so that the file reads back.
    const char* name = (obj->name && obj->name[0]) ? obj->name : "object";
    std::fprintf(out, "%.*s %d %d\n", PLG_NAME_MAX, name, obj->nverts, obj->npolys);
    for (int i = 0; i < obj->nverts; ++i) {
        const VERTEX& v = obj->verts[i];
        std::fprintf(out, "%" PRId32 " %" PRId32 " %" PRId32 "\n", v.x, v.y, v.z);
    }
    for (int i = 0; i < obj->npolys; ++i) {
        const POLYGON& p = obj->polys[i];
        std::fprintf(out, "0x%04X %d", static_cast<unsigned>(p.color & color_mask & 0xFFFF), p.npoints);
        for (int k = 0; k < p.npoints; ++k) std::fprintf(out, " %d", static_cast<int>(p.points[k] - obj->verts));
        std::fprintf(out, "\n");
    }
    return 0;
}
