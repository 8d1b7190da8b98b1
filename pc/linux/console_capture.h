// The programs' console output (standard output and error) goes on to where
// it went, and onto the PC's text screen as well, so that the window shows
// what a program prints in text mode.
#pragma once

namespace pc {

class TextScreen;

// From now on stdout and stderr also write to `screen`, which must outlive
// the capture. Their buffering stays as it was (a terminal: by line).
void capture_console(TextScreen* screen);
// Back to the plain streams (flushed first). Safe to call more than once.
void release_console();

}  // namespace pc
