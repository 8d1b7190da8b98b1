// hand: the hand demo's entry point.
#include "hand/bgi_hand.h"
#include "pc/usage.h"

namespace {

// Passes the command line and the usage text to pc::answer_help, then runs the game through
// Hand_Main and returns its result as the exit code.
constexpr const char* usage_text =
    "Usage: hand\n"
    "A wireframe squash game played with a Power Glove through the glove box on the first serial port.\n"
    "It has no switches: at its banner press a key (in the window or on the terminal); then the glove\n"
    "plays. Glove keypad: 1/2 glitch filter on/off, 3/4 the cube moving by itself on/off, 5/6 the\n"
    "eye nearer/farther, 11 starts again, 12 to 15 move the view; code 10 (or any key on the PC's\n"
    "keyboard) ends the game. Tips in HAND.TXT.\n"
    "  --help, --version\n";

}  // namespace

int main(int argc, char* argv[])
{
    // Comes first, so the switches are looked at before the game sets up its display.
    pc::answer_help(argc, argv, "hand", usage_text);
    return Hand_Main();
}
