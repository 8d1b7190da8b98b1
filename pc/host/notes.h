// What the host tells the user on the error stream, one line each, and the
// small text helpers those lines and the host's readers share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

// One line "deskvr: ..." on the error stream, flushed at once so that it
// comes before anything the program prints after it.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A short printable excerpt of a line for a message: at most `max`
// characters (and "..." when cut), control and non-ASCII bytes shown as
// \xNN, a tab as \t, a backslash doubled.
std::string excerpt(const std::string& text, size_t max = 80);

// Words compared without regard to ASCII case ("Shift", ".PNG").
bool same_word(std::string_view a, std::string_view b);
bool ends_with_word(std::string_view text, std::string_view end);

}  // namespace pc
