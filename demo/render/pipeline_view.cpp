// Screen factors of a view: projection centre, scales and side planes.
#include <cstdint>

#include "demo/render/pipeline.h"
#include "demo/world/mathinit.h"

namespace {

constexpr int32_t ZOOM_MAX = 16 << 16;
constexpr int32_t ZOOM_MIN = 1 << 15;

// Slope index (a / divisor) >> 12, the divisor formed in 16 bits and taken
// as unsigned, capped at the end of the clip-slope tables.
int slope_index(uint64_t a, int32_t divisor)
{
    const uint16_t d = static_cast<uint16_t>(divisor);
    if (d == 0) return SLOPE_INDEX_MAX;
    const uint64_t i = (a / d) >> 12;
    return i > SLOPE_INDEX_MAX ? SLOPE_INDEX_MAX : static_cast<int>(i);
}

// Normalises v to at most 16 significant bits; the count of bits dropped.
int normalise(uint64_t* v)
{
    int p = 63;
    while (p > 0 && !(*v >> p)) --p;
    if (p <= 15) return 0;
    *v >>= (p - 15);
    return p - 15;
}

// The low word of c plus the low word of offset, the high word of c kept.
int32_t add_low_word(int32_t c, int32_t offset)
{
    const uint32_t u = static_cast<uint32_t>(c);
    return static_cast<int32_t>((u & 0xFFFF0000u) | ((u + static_cast<uint32_t>(offset)) & 0xFFFFu));
}

}  // namespace

void initialize_screen_factors(VIEW* v)
{
    const uint32_t hw = static_cast<uint32_t>(wrap_sub(v->right, v->left)) >> 1;
    const uint32_t hh = static_cast<uint32_t>(wrap_sub(v->bottom, v->top)) >> 1;
    v->half_width = static_cast<int32_t>(hw);
    v->half_height = static_cast<int32_t>(hh);

    const int32_t cx = static_cast<int32_t>(static_cast<uint32_t>(wrap_add(v->left, v->right)) >> 1);
    const int32_t cy = static_cast<int32_t>(static_cast<uint32_t>(wrap_add(v->top, v->bottom)) >> 1);
    v->centre_x = add_low_word(cx, v->x_offset);
    v->centre_y = add_low_word(cy, v->y_offset);

    int32_t zoom = v->zoom;
    if (zoom > ZOOM_MAX) zoom = ZOOM_MAX;
    if (zoom < ZOOM_MIN) zoom = ZOOM_MIN;
    const uint64_t z = static_cast<uint32_t>(zoom);

    // Mirroring swaps the sides, so each plane moves with the opposite edge.
    int32_t xo = static_cast<int16_t>(v->x_offset);
    int32_t yo = static_cast<int16_t>(v->y_offset);
    if (v->orientation & FLIP_X) xo = -xo;
    if (v->orientation & FLIP_Y) yo = -yo;

    const uint64_t a = z * hw;
    const int left = slope_index(a, static_cast<int32_t>(hw) + xo);
    const int right = slope_index(a, static_cast<int32_t>(hw) - xo);

    const uint64_t za = (z * static_cast<uint32_t>(v->aspect)) >> 16;
    const uint64_t b = hh ? za * hw / hh : 0;
    const uint64_t w = b * hh;
    const int top = slope_index(w, static_cast<int32_t>(hh) + yo);
    const int bottom = slope_index(w, static_cast<int32_t>(hh) - yo);

    v->left_c = sclip_C[left];
    v->left_m = sclip_M[left];
    v->right_c = sclip_C[right];
    v->right_m = sclip_M[right];
    v->top_c = sclip_C[top];
    v->top_m = sclip_M[top];
    v->bottom_c = sclip_C[bottom];
    v->bottom_m = sclip_M[bottom];

    uint64_t xs = z * hw;
    const int xn = normalise(&xs);
    v->x_scale = static_cast<int32_t>(xs);
    v->x_shift = static_cast<int16_t>(2 + xn);
    uint64_t ys = za * hw;
    const int yn = normalise(&ys);
    v->y_scale = static_cast<int32_t>(ys);
    v->y_shift = static_cast<int16_t>(2 + yn);
}

void fast_view_factors(VIEW* v)
{
    make_matrix(v->view_matrix, v->tilt, v->pan, v->roll, v->eye_x, v->eye_y, v->eye_z);
}

void compute_view_factors(VIEW* v)
{
    v->orientation = 0;
    v->x_offset = 0;
    v->y_offset = 0;
    initialize_screen_factors(v);
    fast_view_factors(v);
}

void matrix_view_factors(VIEW* v, const MATRIX m)
{
    matrix_copy(m, v->view_matrix);
    MATRIX t;
    matrix_transpose(m, t);
    int32_t x = m[3][0], y = m[3][1], z = m[3][2];
    matrix_point(t, &x, &y, &z);
    v->view_matrix[3][0] = wrap_neg(x);
    v->view_matrix[3][1] = wrap_neg(y);
    v->view_matrix[3][2] = wrap_neg(z);
}
