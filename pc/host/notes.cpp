/*
 * Builds each message in a fixed buffer and prints it in one call, next to text helpers that work
 * byte by byte and know only ASCII.
 */
#include "pc/host/notes.h"

#include <cstdarg>
#include <cstdio>

namespace pc {

void note(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text past 1023 bytes is dropped, as vsnprintf keeps room for the final zero.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "deskvr: %s\n", line);
    std::fflush(stderr);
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
        // An escape is measured whole, so it is never split: with max 5, "ab" and a byte 01 need 2
        // + 4 = 6, and the result is "ab...".
        if (out.size() + shown.size() > max) {
            out += "...";
            break;
        }
        out += shown;
    }
    return out;
}

bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool ends_with_word(std::string_view text, std::string_view end)
{
    // The size test also keeps the subtraction from wrapping. A text equal to the end, such as
    // ".png" alone, does not match.
    return text.size() > end.size() && same_word(text.substr(text.size() - end.size()), end);
}

}  // namespace pc
