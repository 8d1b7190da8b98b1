#include "glovelink/deglitch.h"

#include <cstdint>

namespace {

// The serial glove stream's history.
GLOVE_FILTER serial_stream;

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

void deglitch_in(GLOVE_FILTER* f, GLOVE_DATA* g)
{
    if (g->keys == 0) {
        f->x1 = f->y1 = f->x2 = f->y2 = 0;
        f->lax = f->lay = f->lsx = f->lsy = f->lcx = f->lcy = 0;
        f->saverot = f->lastrot = f->chrot = 0;
    }
    // A new roll is output on the third sample in a row that carries it.
    int16_t r = g->rot;
    if (r != f->lastrot) {
        f->chrot = 0;
        f->lastrot = r;
        r = f->saverot;
    } else if (f->chrot < 1) {
        ++f->chrot;
        r = f->saverot;
    } else {
        f->lastrot = f->saverot = r;
    }
    g->rot = static_cast<int8_t>(r);

    const int16_t x = g->x, y = g->y;
    g->x = static_cast<int8_t>(deglitch_axis(x, f->x1, f->x2, f->lcx, f->lax, f->lsx));
    g->y = static_cast<int8_t>(deglitch_axis(y, f->y1, f->y2, f->lcy, f->lay, f->lsy));
}

void dehyst_in(GLOVE_FILTER* f, GLOVE_DATA* g)
{
    if (g->keys == 0) f->ox = f->oy = f->oz = 0;
    const int16_t x = g->x, y = g->y, z = g->z, r = g->rot;
    dehyst_axis(x, f->ox, 2);
    dehyst_axis(y, f->oy, 2);
    dehyst_axis(z, f->oz, 1);
    f->or_ = r;
    g->x = static_cast<int8_t>(f->ox);
    g->y = static_cast<int8_t>(f->oy);
    g->z = static_cast<int8_t>(f->oz);
    g->rot = static_cast<int8_t>(f->or_);
}

void deglitch(GLOVE_DATA* g) { deglitch_in(&serial_stream, g); }
void dehyst(GLOVE_DATA* g) { dehyst_in(&serial_stream, g); }
