// A three-dimensional pointer driven by the mouse's motion counters, for
// moving and turning objects.
#pragma once

#include <cstdint>

struct POINTER {
    int32_t x, y, z;       // position
    int32_t spare[3];
    uint16_t buttons;      // after pointer_read only bit 0 (left) remains
    uint16_t state;
    uint16_t type;         // device type given to pointer_init
    int32_t xmult;         // horizontal motion into x
    int32_t zmult;         // vertical motion into z while the right button is held
    int32_t ymult;         // vertical motion into y otherwise
    int16_t values[16];
};

// Clears the record (multipliers 1) and resets the mouse driver; returns its
// status word, non-zero when a mouse is present.
int pointer_init(int type, POINTER* p);
// Adds the mouse motion since the last call; non-zero when the mouse moved
// or the left button changed.
int pointer_read(POINTER* p);
void pointer_scale(POINTER* p, int32_t xmult, int32_t zmult, int32_t ymult);
void pointer_move(POINTER* p, int32_t x, int32_t y, int32_t z);
void pointer_quit(POINTER* p);
