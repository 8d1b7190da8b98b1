/*
 * Splits a file into lines from a fixed buffer that next drains and fill refills, so one line may
 * span several fills; the end of the file or a read error stops it for good.
 */
#include "pc/host/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc/host/files.h"

namespace pc {

std::unique_ptr<LineReader> LineReader::open(const std::string& path, std::string* error, size_t max_line)
{
    std::FILE* file = open_regular_file(path, error);
    if (!file) return nullptr;
    std::setvbuf(file, nullptr, _IONBF, 0);  // the reader has its own buffer
    return std::unique_ptr<LineReader>(new LineReader(file, max_line));
}

LineReader::~LineReader() { std::fclose(file_); }

// Call it only with the buffer used up, as it reads over it from the start. A read interrupted by
// a signal before any byte came is tried again; another error ends the file with error_ set.
bool LineReader::fill()
{
    if (eof_) return false;
    size_t n = std::fread(buffer_, 1, sizeof buffer_, file_);
    while (n == 0 && std::ferror(file_) && errno == EINTR) {
        std::clearerr(file_);
        n = std::fread(buffer_, 1, sizeof buffer_, file_);
    }
    if (n == 0) {
        if (std::ferror(file_)) error_ = std::strerror(errno);
        eof_ = true;
        return false;
    }
    pos_ = 0;
    end_ = n;
    return true;
}

bool LineReader::next(std::string* line, bool* too_long)
{
    line->clear();
    *too_long = false;
    bool any = false, cut = false;
    for (;;) {
        if (pos_ >= end_ && !fill()) break;
        any = true;
        const char* start = buffer_ + pos_;
        const void* nl = std::memchr(start, '\n', end_ - pos_);
        const size_t len = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : end_ - pos_;
        // With max_line_ 4, room starts at 5: "abcd" and a CR fit and the CR is dropped below,
        // while "abcde" ends one over the limit and is cut to 4.
        const size_t room = max_line_ + 1 - std::min(line->size(), max_line_ + 1);  // one over: CR LF
        if (len > room) cut = true;
        line->append(start, std::min(len, room));
        pos_ += len;
        if (nl) {
            ++pos_;
            break;
        }
    }
    // A last line without LF still counts, while a file ending in LF gives no empty line after it.
    if (!any) return false;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (cut || line->size() > max_line_) {
        line->resize(std::min(line->size(), max_line_));
        *too_long = true;
    }
    ++number_;
    return true;
}

}  // namespace pc
