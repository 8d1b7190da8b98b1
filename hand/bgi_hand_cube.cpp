// The squash cube: flight in sub-steps, wall bounces, catching, holding and
// throwing with the hand, hits, and the optional return to the hand.
#include <algorithm>
#include <cstdlib>

#include "hand/bgi_hand.h"

int32_t Cube_Dist = 250;
int16_t Cube_Refl = 0;
int16_t Cube_Dir = 0;
int16_t Cube_Auto = 1;

namespace {

constexpr int16_t w16(int v) { return static_cast<int16_t>(v); }

// A value beyond +-limit becomes +limit when positive, else -limit.
int16_t limited(int v, int limit)
{
    if (v > limit || v < -limit) return w16(v > 0 ? limit : -limit);
    return w16(v);
}

// An angle in twelfths of a turn back into 0 to 11.
int16_t twelfths(int rot)
{
    const int r = rot % 12;
    return w16(r < 0 ? r + 12 : r);
}

}  // namespace

void Cube_Init(CUBE* cube)
{
    *cube = CUBE{};
    cube->y = -30;
    cube->vy = 5;
    cube->vr = 0;
}

void Cube_Simulate(const GLOVE_DATA* glove, const GLOVE_DATA* pre, CUBE* cube)
{
    const int16_t gx = w16(glove->x - pre->x), gy = w16(glove->y - pre->y), gz = w16(glove->z - pre->z);
    int m = 0;
    for (const int c : {cube->vx, cube->vy, cube->vz, gx, gy, gz}) m = std::max(m, std::abs(c));
    if (m == 0) m = 1;

    // A closed hand has its three fingers fully bent; its palm faces along -n.
    const bool closed = (glove->fingers & 0x3F) == 0x3F;
    VECTOR n, palm;
    Vec_Set(&n, 0, -10, 0);
    Vec_ZRot(&n, glove->rot);
    Vec_Set(&palm, 0, 15, 0);
    Vec_ZRot(&palm, glove->rot);
    Vec_Trans(&palm, glove->x, glove->y, glove->z);

    VECTOR k{};
    for (int d = 0; d < m; ++d) {
        Vec_Set(&k, w16(cube->x + cube->vx * d / m), w16(cube->y + cube->vy * d / m),
                w16(cube->z + cube->vz * d / m));
        VECTOR e;
        Vec_Set(&e, w16(pre->x + gx * d / m), w16(pre->y + gy * d / m), w16(pre->z + gz * d / m));
        Vec_Trans(&e, w16(-k.x), w16(-k.y), w16(-k.z));
        const int32_t dist = Vec_Dot(&e, &e);
        int32_t dir = Vec_Dot(&n, &e);

        if (cube->grab && !closed) cube->grab = 0;
        else if (!cube->grab && dir > 0 && dist < 300 && closed) cube->grab = 1;

        if (cube->grab) {
            // Held: on the palm, turning with the hand; opening the hand
            // throws it at twice the hand's speed.
            cube->x = limited(palm.x, 128);
            cube->y = limited(palm.y, 128);
            cube->z = limited(palm.z, 128);
            cube->rot = glove->rot;
            cube->vx = limited(2 * gx, 25);
            cube->vy = limited(2 * gy, 25);
            cube->vz = limited(2 * gz, 25);
            int vr = glove->rot - pre->rot;
            if (vr > 11) vr -= 12;
            else if (vr < 0) vr += 12;
            cube->vr = w16(vr);
            return;
        }

        // Walls: later sub-steps start from the wall with the turned velocity.
        bool wall = false;
        int16_t* const start[3] = {&cube->x, &cube->y, &cube->z};
        int16_t* const speed[3] = {&cube->vx, &cube->vy, &cube->vz};
        const int16_t at[3] = {k.x, k.y, k.z};
        for (int a = 0; a < 3; ++a) {
            if (std::abs(at[a]) <= 128) continue;
            *start[a] = w16(at[a] > 0 ? 128 : -128);
            *speed[a] = w16(-*speed[a]);
            wall = true;
        }

        if (wall && Cube_Auto) {
            Cube_Auto = w16(Cube_Auto + 1);
            if (Cube_Auto > 3) {
                // Back to the point just under the hand.
                VECTOR t;
                Vec_Set(&t, 0, 10, 0);
                Vec_ZRot(&t, glove->rot);
                Vec_Trans(&t, glove->x, glove->y, glove->z);
                Vec_Trans(&t, w16(-cube->x), w16(-cube->y), w16(-cube->z));
                cube->vx = w16(t.x / 12);
                cube->vy = w16(t.y / 12);
                cube->vz = w16(t.z / 12);
            }
        }

        if (wall || dist >= 250) {
            Cube_Refl = 0;
            Cube_Dir = 0;
        } else if (dist < Cube_Dist || Cube_Refl != 2) {
            // A hit: the velocity turned with the hand plus the hand's motion.
            VECTOR r;
            Vec_Set(&r, cube->vx, cube->vy, cube->vz);
            Vec_Scale(&r, 100);
            Vec_ZRot(&r, glove->rot);
            Vec_Scale(&r, 1);
            cube->vx = w16(r.x + gx);
            cube->vy = w16(r.y + gy);
            if (Cube_Dir != 0 && Cube_Dir != dir) {
                // Came through from the other side: back onto the palm.
                cube->x = palm.x;
                cube->y = palm.y;
                cube->z = palm.z;
                dir = Cube_Dir;
            }
            if (std::abs(cube->x + cube->vx) > 127 || std::abs(cube->y + cube->vy) > 127) {
                cube->vx = w16(cube->vx / 3);
                cube->vy = w16(cube->vy / 3);
            }
            Cube_Dir = w16(dir > 0 ? 1 : -1);
            Cube_Dist = dist;
            Cube_Refl = 2;
            if (Cube_Auto) Cube_Auto = 1;
        }
    }
    // The frame ends at the last sub-step, not at the full step.
    cube->x = k.x;
    cube->y = k.y;
    cube->z = k.z;
    cube->rot = twelfths(cube->rot + cube->vr);
}
