// PLG object files: a header line per object (name, vertex count, polygon
// count), its vertex lines, then its polygon lines (colour, point count,
// vertex indices). "#" and "*" start comments.
#pragma once

#include <cstdint>
#include <cstdio>

#include "demo/world/3dsupp.h"

// Result of the last load_plg: 0 success or end of file, else one of these.
extern int16_t load_err;
constexpr int16_t PLG_BAD_HEADER = -1;      // the header does not hold three words
constexpr int16_t PLG_NO_OBJECT = -2;       // counts outside 1..32767, or out of memory
constexpr int16_t PLG_EOF_VERTICES = -4;    // end of file inside the vertex list
constexpr int16_t PLG_BAD_VERTEX = -5;      // a vertex line without three numbers
constexpr int16_t PLG_EOF_POLYGONS = -6;    // end of file inside the polygon list
constexpr int16_t PLG_NO_COUNT = -8;        // a polygon line without a point count
constexpr int16_t PLG_BAD_POINTS = -9;      // point count outside 1..32767, out of memory, or too few indices
constexpr int16_t PLG_BAD_INDEX = -10;      // a vertex index outside the object's vertices

// Longest object name kept from a header (longer names are cut).
constexpr int PLG_NAME_MAX = 99;

// Reads the next object; null at end of file or on an error (see load_err).
// A NUL byte or a read error fails the line it is in (the header, a vertex
// or a polygon line).
OBJECT* load_plg(std::FILE* in);
// Writes the object's world coordinates and colours (highlight bit cleared).
int save_plg(const OBJECT* obj, std::FILE* out);
// The same with the colour bits of color_mask kept: save_plg is 0x7FFF; a
// converter passes 0xFFFF to keep colour-map references (bit 15) as read.
int save_plg_colors(const OBJECT* obj, std::FILE* out, unsigned color_mask);
// Cuts s at its first newline, then at its first "#", then at its first "*".
void strip_comment(char* s);

// Loader settings, in force until changed.
void set_loadplg_offset(int32_t x, int32_t y, int32_t z);
void set_loadplg_scale(float x, float y, float z);
void set_loadplg_depthsort(int mode);
// The name of the file the next loads read, for messages; its lines are
// counted from here.
void set_loadplg_source(const char* name);
// What a load_err code means, in words.
const char* load_error_text(int code);
// Puts the last load's failure on the error stream, with the file's name,
// the line and the reason; nothing when load_err is 0.
void say_load_error();
// Colours with bit 15 set and low 15 bits below count are replaced by
// map[low 15 bits]. A null map turns mapping off. The map is not copied.
void set_loadplg_colormap(const uint16_t* map, int count);
