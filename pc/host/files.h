// The files the shared host code reads line by line (scripts, glove
// samples, the settings file): regular files only, never with an open that
// could wait (a FIFO with no writer), as the run-time's open_read opens
// them, but of any length and not searched for. Defined beside open_read.
#pragma once

#include <cstdio>
#include <string>

namespace pc {

// The file at `path` for reading, or null with the reason in `error` ("is a
// directory", "not a regular file", the system's message).
std::FILE* open_regular_file(const std::string& path, std::string* error);

}  // namespace pc
