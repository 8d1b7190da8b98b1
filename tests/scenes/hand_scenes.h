// The hand demo's frame, shared by its benchmark and the test that pins its
// output: the room on both pages, then frames of glove and cube drawn in
// exclusive-or lines and taken away again two frames later, as the main
// loop does.
#pragma once

#include <cstdint>

#include "hand/bgi_hand.h"
#include "pc/graphics.h"

namespace hand_scenes {

// The glove and cube of frame k: the hand moving across the room, the
// fingers bending, the cube turning.
inline void pose(int k, GLOVE_DATA* glove, CUBE* cube)
{
    Glove_Init(glove);
    glove->x = static_cast<int8_t>((k * 7) % 101 - 50);
    glove->y = static_cast<int8_t>((k * 5) % 61 - 30);
    glove->z = static_cast<int8_t>((k * 3) % 41 - 20);
    glove->rot = static_cast<int8_t>(k % 12);
    glove->fingers = static_cast<int8_t>((k * 0x1B) & 0xFF);
    Cube_Init(cube);
    cube->x = static_cast<int16_t>((k * 11) % 201 - 100);
    cube->y = static_cast<int16_t>((k * 13) % 121 - 60);
    cube->z = static_cast<int16_t>((k * 17) % 161 - 80);
    cube->rot = static_cast<int16_t>(k % 12);
}

// Room on both pages, exclusive-or mode from then on.
inline void start()
{
    Disp_Init();
    Disp_Redraw();
}

// Frame k of the loop: frame k - 2's figures drawn again to take them away,
// frame k's drawn, the pages flipped.
inline void frame(int k)
{
    GLOVE_DATA glove, old;
    CUBE cube, old_cube;
    if (k >= 2) {
        pose(k - 2, &old, &old_cube);
        Draw_Glove(&old);
        Draw_Cube(&old_cube);
    }
    pose(k, &glove, &cube);
    Draw_Glove(&glove);
    Draw_Cube(&cube);
    Disp_Flip();
}

}  // namespace hand_scenes
