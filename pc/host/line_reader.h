// Lines of a text file outside, read a buffer at a time: never more than
// one line (up to a length limit) in memory, and only regular files, so
// that a directory, a device or a pipe that never ends cannot hold the
// program up.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "pc/host/notes.h"

namespace pc {

class LineReader {
public:
    static constexpr size_t default_max_line = 4096;

    // Opens a regular file; null with the reason in `error` ("is a
    // directory", "not a regular file", the system's message) otherwise.
    static std::unique_ptr<LineReader> open(const std::string& path, std::string* error,
                                            size_t max_line = default_max_line);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its end (LF, or CR LF); false at the end of the
    // file or on a read error (then `error()` says which). A line longer
    // than the limit gives its first `max_line` bytes with `too_long` set;
    // the rest of it is skipped.
    bool next(std::string* line, bool* too_long);
    // Line number of the line `next` gave last, from 1.
    int number() const { return number_; }
    const std::string& error() const { return error_; }

private:
    LineReader(std::FILE* file, size_t max_line) : file_(file), max_line_(max_line) {}
    bool fill();

    std::FILE* file_;
    size_t max_line_;
    char buffer_[65536];
    size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
    int number_ = 0;
    std::string error_;
};

}  // namespace pc
