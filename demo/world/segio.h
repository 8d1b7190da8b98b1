// Figure files: segment trees as nested brace blocks of statements (name,
// pos, rot, limits, segnum, plgfile), read with readseg and written with
// writeseg.
#pragma once

#include <cstdint>
#include <cstdio>

#include "demo/world/3dsupp.h"
#include "demo/world/segment.h"

// Code of the last statement that failed; never cleared by the reader.
extern int16_t readseg_err;
constexpr int16_t SEGIO_CANNOT_OPEN = -1;  // a colour map or PLG file cannot be opened
constexpr int16_t SEGIO_NO_OBJECT = -2;    // the PLG file holds no object
constexpr int16_t SEGIO_NO_EQUALS = -3;    // a name statement without "="

// Blocks nested deeper than this are treated as segments that could not be
// made: the enclosing block reads on.
constexpr int FIGURE_DEPTH_MAX = 200;
// Longest statement kept (further characters are dropped).
constexpr int FIGURE_STATEMENT_MAX = 255;
// Entries of the colour map table, and the longest map line read.
constexpr int COLORMAP_MAX = 1000;
constexpr int COLORMAP_LINE_MAX = 99;

// Reads statements and child blocks into a new child of parent (a root when
// null) up to its "}" or end of file. The opening "{" of the block must be
// consumed already. Null when the segment cannot be made, and when the file
// holds a NUL byte or cannot be read (what was read of it is dropped).
SEGMENT* readseg(std::FILE* in, SEGMENT* parent);
// Writes s and its subtree as a block, each line indented by level tabs.
int writeseg(std::FILE* out, const SEGMENT* s, int level);

// Objects loaded for segments go into this list (null: into none).
void set_readseg_objlist(OBJLIST* list);
// segnum statements store their segment in table[n] for 0 <= n < count.
void set_readseg_seglist(SEGMENT** table, int count);
// How plgfile statements open their files (null: the run-time's open for
// reading).
using SEGIO_OPEN_FN = std::FILE* (*)(const char* name, const char* mode);
void set_readseg_opener(SEGIO_OPEN_FN open);

// Reads a colour map: each line's leading number (0x hexadecimal, leading 0
// octal, else decimal; low 16 bits), lines cut at 99 characters, at most max
// entries. Returns the number of entries stored; -1 when the file holds a
// NUL byte or cannot be read.
int read_colormap(std::FILE* in, uint16_t* map, int max);
