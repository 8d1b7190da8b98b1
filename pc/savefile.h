// Saving a file the safe way, as the PC's run-time offers it: the new
// content goes into a temporary beside the target and takes the target's
// place only when all of it was written, so that a failed save (disk full,
// the file-size limit, a crash) leaves the old file as it was.
//
// A save holds an exclusive lock on an existing target from start to end,
// so that two programs' saves of one file come one after the other.
//
// A symlinked target is followed: the file it points to is replaced and the
// link stays. The replaced file keeps its mode, and its owner where the
// system lets us. A target with more than one hard link is written in
// place, so that every name of it sees the new content: the complete new
// content is first written and synced beside it as NAME~new~XXXXXX, and that
// copy goes only when the target is complete and synced. A copy left by a
// crash is named by the next save or load of the target; an unfinished
// temporary (NAME~part~XXXXXX) of an interrupted save is removed and said.
// Temporaries' names fit the system's limit for any target name.
#pragma once

#include <cstdio>
#include <string>

namespace pc {

struct SaveFile;

// Starts a save to `target`; null when the target exists and cannot be
// written, is not a regular file, or no temporary can be made beside it,
// with the reason in *why.
SaveFile* save_start(const char* target, bool binary, std::string* why = nullptr);
// The stream the new content is written to.
std::FILE* save_stream(SaveFile* save);
// Ends the save: with `keep`, and when everything was written, the new
// content replaces the target and the result is true. Otherwise the
// temporary goes, the target stays as it was, and *why says what failed
// (and where the new content is, when it could not be put in place).
bool save_finish(SaveFile* save, bool keep, std::string* why = nullptr);

// Names, one line each on the error stream, complete new content that an
// interrupted save left beside `target` (it is kept). A save does this
// itself, and removes, saying so, unfinished temporaries; the run-time's
// open for reading calls this.
void save_report_leftovers(const char* target);

}  // namespace pc
