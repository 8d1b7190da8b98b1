// Saving a file the safe way, as the PC's run-time offers it: the new
// content goes into a temporary beside the target and takes the target's
// place only when all of it was written, so that a failed save (disk full,
// the file-size limit, a crash) leaves the old file as it was.
//
// A symlinked target is followed: the file it points to is replaced and the
// link stays. The replaced file keeps its mode, and its owner where the
// system lets us. A target with more than one hard link is written in
// place, after the whole new content was written to the temporary first,
// so that every name of it sees the new content.
#pragma once

#include <cstdio>

namespace pc {

struct SaveFile;

// Starts a save to `target`; null when the target exists and cannot be
// written, is not a regular file, or no temporary can be made beside it.
SaveFile* save_start(const char* target, bool binary);
// The stream the new content is written to.
std::FILE* save_stream(SaveFile* save);
// Ends the save: with `keep`, and when everything was written, the new
// content replaces the target and the result is true. Otherwise the
// temporary goes and the target stays as it was.
bool save_finish(SaveFile* save, bool keep);

}  // namespace pc
