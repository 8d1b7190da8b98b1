/*
 * Reads a regular file line by line under a length limit, and makes text printable in a shortened
 * form. A reader is handed out only once the opened descriptor proves to be a regular file. Each
 * line is then built from a fixed buffer that is refilled when used up, so a line may span several
 * reads. After the end or a read error, nothing more is read.
 */
#include "pc/host/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

std::unique_ptr<LineReader> LineReader::open(const std::string& path, std::string* error, size_t max_line)
{
    // Without O_NONBLOCK a FIFO with no writer would hold the open forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        ::close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<LineReader>(new LineReader(fd, max_line));
}

LineReader::~LineReader() { ::close(fd_); }

bool LineReader::fill()
{
    if (eof_) return false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = std::strerror(errno);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        pos_ = 0;
        end_ = static_cast<size_t>(n);
        return true;
    }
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
        // With a limit of 5, "hello" plus CR just fits the 6 bytes and loses the CR below;
        // "helloo" fits too, but is then found too long and cut to 5.
        const size_t room = max_line_ + 1 - std::min(line->size(), max_line_ + 1);  // one over: CR LF
        if (len > room) cut = true;
        line->append(start, std::min(len, room));
        // Bytes that were not stored are passed over too, so the next call starts on the next
        // line.
        pos_ += len;
        if (nl) {
            ++pos_;
            break;
        }
    }
    // An empty line still sets any, so false means that nothing was left to read.
    if (!any) return false;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (cut || line->size() > max_line_) {
        line->resize(std::min(line->size(), max_line_));
        *too_long = true;
    }
    ++number_;
    return true;
}

std::string excerpt(const std::string& text, size_t max)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        std::string shown;
        if (c == '\t') shown = "\\t";
        else if (c == '\\') shown = "\\\\";
        else if (c >= 0x20 && c < 0x7F) shown = static_cast<char>(c);
        else shown = {'\\', 'x', hex[c >> 4], hex[c & 15]};
        // Tested before appending, so no escape is split; the dots come on top of max.
        if (out.size() + shown.size() > max) {
            out += "...";
            break;
        }
        out += shown;
    }
    return out;
}

}  // namespace pc
