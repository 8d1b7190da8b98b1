// The files the shared host code reads (scripts, glove samples), opened the
// platform's way: regular files only, and never with an open that could
// wait (a FIFO with no writer). Each platform defines it.
#pragma once

#include <cstdio>
#include <string>

namespace pc {

// The file at `path` for reading, or null with the reason in `error` ("is a
// directory", "not a regular file", the system's message).
std::FILE* open_regular_file(const std::string& path, std::string* error);

}  // namespace pc
