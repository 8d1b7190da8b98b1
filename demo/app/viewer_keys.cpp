// Keyboard commands.
#include "demo/app/viewer.h"

namespace {

// Esc or Q: asks, and ends the main loop on Y.
void quit_prompt()
{
    // The "Really quit?" message panel joins here with the pop-up panels.
    const int key = getkey();
    if (key == 'Y' || key == 'y') running = 0;
    else redraw = 1;
}

}  // namespace

int do_key(int key)
{
    switch (key) {
    case KEY_ESC:
    case 'Q':
    case 'q':
        repeat_key = 0;
        quit_prompt();
        break;
    default: break;  // the other commands join with their parts
    }
    return 0;
}
