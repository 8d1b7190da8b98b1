// Words of the readers' text lines.
#pragma once

#include <cctype>

// The next whitespace-separated word from *cursor, copied with at most max
// characters (the rest of a longer word is skipped) and the cursor moved
// past it; false when only whitespace is left.
inline bool next_word(const char** cursor, char* out, int max)
{
    const char* p = *cursor;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return false;
    int n = 0;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) {
        if (n < max) out[n++] = *p;
        ++p;
    }
    out[n] = 0;
    *cursor = p;
    return true;
}
