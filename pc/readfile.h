// Opening what a program reads, one way for every file it reads: regular
// files only, opened without blocking (a FIFO or a device never holds the
// program), and no more than a limit of bytes, so that no input can block a
// program or grow its memory without bound.
#pragma once

#include <cstdio>
#include <string>

namespace pc {

constexpr long read_limit = 16L << 20;

// Opens `name` for reading; null, with the reason in *why, when it cannot
// be opened, is not a regular file or is larger than `limit` bytes. Reads
// end after `limit` bytes even when the file grows meanwhile. Complete new
// content an interrupted save left beside it is named on the error stream.
std::FILE* open_read(const char* name, bool binary, std::string* why = nullptr, long limit = read_limit);

}  // namespace pc
