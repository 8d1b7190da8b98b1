// The files the viewer reads and saves. Saving is without loss: a save
// writes a new file beside the target and puts it in the target's place only
// when all of it was written and closed (the run-time's safe save: links,
// mode and owner of the target are kept).
#pragma once

#include <cstdio>

#include "demo/world/3dsupp.h"
#include "pc/savefile.h"

namespace viewer {

constexpr int SAVE_NAME_MAX = 80;
struct SAVE_FILE {
    std::FILE* file;
    pc::SaveFile* save;
    char name[SAVE_NAME_MAX + 1];
    char why[160];  // the system's reason when the save failed
};
// Opens the new file for the target name (mode "w" or "wb"); null when it
// cannot be created or the target cannot be replaced.
std::FILE* save_open(SAVE_FILE* s, const char* name, const char* mode);
// Closes the new file and puts it in the target's place; 0 (the target left
// as it was) when `written` is 0 or anything could not be written.
int save_close(SAVE_FILE* s, int written);
// Puts the panel's `text`, the file's name and the reason of the failure on
// the error stream.
void save_report(const SAVE_FILE* s, const char* text);
// The panel text of a save that could not be written.
extern const char* const save_failed_text;

// Opens a file to read the run-time's one way (regular files only, never
// blocking, within a size limit); null, with the reason in
// vs.files.open_failure, for anything else.
std::FILE* open_for_reading(const char* name, const char* mode);

// After a load: when an object, or the world, holds more polygons than a
// frame draws, says so on the error stream (once per run).
void note_polygon_limit(OBJLIST* world);

}  // namespace viewer
