// Console keyboard functions of the PC's run-time, on the BIOS keyboard.
#pragma once

// Non-zero when a key is waiting.
int kbhit();
// Waits for a key and returns its character; a key without one returns 0,
// and the next call returns its scan code.
int getch();
