#include "glovelink/deglitch.h"

#include <cstdint>

namespace {

// dehyst: the held output position and the last roll passed through.
int16_t ox = -1000, oy = -1000, oz = -1000;
int16_t or_ = -1000;

// deglitch: the two previous raw positions, the previous deviations, the
// hold flags, the last output position, and the roll state.
int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
int16_t lcx = 0, lcy = 0;
int16_t lax = 0, lay = 0;
int16_t lsx = 0, lsy = 0;
int16_t saverot = 0, lastrot = 0, chrot = 0;

int16_t abs16(int16_t v) { return static_cast<int16_t>(v < 0 ? -v : v); }

// One axis of deglitch: the deviation of the raw value from the mean of the
// two before it; a deviation far from the previous one holds the last output.
int16_t deglitch_axis(int16_t v, int16_t& h1, int16_t& h2, int16_t& lc, int16_t& la, int16_t& ls)
{
    const int16_t d = static_cast<int16_t>(v - ((h1 + h2) >> 1));
    h2 = h1;
    h1 = v;
    if (abs16(static_cast<int16_t>(lc - d)) > 8) la = 1;
    lc = d;
    int16_t out = v;
    if (la) {
        out = ls;
        la = 0;
    }
    ls = out;
    return out;
}

// One axis of dehyst: the held value trails the input at `band` once the
// input leaves the band around it.
void dehyst_axis(int16_t v, int16_t& held, int16_t band)
{
    if (v - held > band) held = static_cast<int16_t>(v - band);
    else if (held - v > band) held = static_cast<int16_t>(v + band);
}

}  // namespace

void deglitch(GLOVE_DATA* g)
{
    if (g->keys == 0) {
        x1 = y1 = x2 = y2 = 0;
        lax = lay = lsx = lsy = lcx = lcy = 0;
        saverot = lastrot = chrot = 0;
    }
    // A new roll is output on the third sample in a row that carries it.
    int16_t r = g->rot;
    if (r != lastrot) {
        chrot = 0;
        lastrot = r;
        r = saverot;
    } else if (chrot < 1) {
        ++chrot;
        r = saverot;
    } else {
        lastrot = saverot = r;
    }
    g->rot = static_cast<int8_t>(r);

    const int16_t x = g->x, y = g->y;
    g->x = static_cast<int8_t>(deglitch_axis(x, x1, x2, lcx, lax, lsx));
    g->y = static_cast<int8_t>(deglitch_axis(y, y1, y2, lcy, lay, lsy));
}

void dehyst(GLOVE_DATA* g)
{
    if (g->keys == 0) ox = oy = oz = 0;
    const int16_t x = g->x, y = g->y, z = g->z, r = g->rot;
    dehyst_axis(x, ox, 2);
    dehyst_axis(y, oy, 2);
    dehyst_axis(z, oz, 1);
    or_ = r;
    g->x = static_cast<int8_t>(ox);
    g->y = static_cast<int8_t>(oy);
    g->z = static_cast<int8_t>(oz);
    g->rot = static_cast<int8_t>(or_);
}
