// Pop-up panels over the current picture: a framed panel with a drop shadow
// in the middle of the screen, a panel of text lines, a one-line message and
// a one-line prompt. Panels go into the current drawing page and stay until
// the next frame.
#pragma once

namespace viewer {

// Draws an empty panel for content of w by h pixels and returns the content's
// top-left corner through x and y.
void neatbox(int w, int h, int* x, int* y);
// Shows the lines (ended by a null pointer) in a panel; does not wait.
void poptext(const char* const* lines);
// Shows one line in a panel; does not wait.
void popmsg(const char* text);
// Shows the prompt and lets the user type up to maxlen characters into buf
// (which holds maxlen + 1 bytes). Returns the key that ended the input: 13
// (Enter) or 27 (Esc); what was typed stays in buf either way.
int askfor(const char* prompt, char* buf, int maxlen);
// Shows one line in a panel and waits for a key.
void wait_message(const char* text);
// Waits for one key and returns its key code (key_codes.h).
int getkey();
// "s" after a count above one, else "".
const char* plural(long n);

}  // namespace viewer
