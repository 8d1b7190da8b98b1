// Fixed-point transforms and table-driven sine.
#include "demo/world/matrix.h"

#include <cmath>

#include "demo/world/mathinit.h"

int32_t float_to_long(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

namespace {

// a0*b0 + a1*b1 + a2*b2 at 64 bits, wrapping instead of overflowing (only
// elements far outside the 3.29 range can reach that), shifted by 29.
int32_t dot_shift(int64_t a0, int64_t b0, int64_t a1, int64_t b1, int64_t a2, int64_t b2)
{
    const uint64_t sum = static_cast<uint64_t>(a0 * b0) + static_cast<uint64_t>(a1 * b1) + static_cast<uint64_t>(a2 * b2);
    return static_cast<int32_t>(static_cast<int64_t>(sum) >> 29);
}

// The table gives sin 90 as 1 - 2^-29; a rotation is built with exact unity
// there, so that zero angles give the identity and points keep their
// coordinates.
int32_t rotation_element(int32_t v)
{
    if (v == UNITY - 1) return UNITY;
    if (v == -(UNITY - 1)) return -UNITY;
    return v;
}

}  // namespace

int32_t m_mult(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 29);
}

int32_t isine(int32_t angle)
{
    // 0x5B05B05B / 2^29 = 1024/360: x counts 1/65536 steps of a 1024-step
    // circle; bits 24-25 are the quadrant, 16-23 the table index.
    const uint32_t x = static_cast<uint32_t>((static_cast<int64_t>(angle) * 0x5B05B05BLL) >> 29);
    uint32_t i = (x >> 16) & 0xFF;
    uint32_t f = x & 0xFFFF;
    if (x & 0x01000000u) {  // second and fourth quadrant run the table backwards
        i = 255 - i;
        f = 0xFFFF - f;
    }
    const uint32_t step = static_cast<uint32_t>(sintable[i + 1]) - static_cast<uint32_t>(sintable[i]);
    const uint32_t frac = static_cast<uint32_t>((static_cast<uint64_t>(step) * f) >> 16);
    int32_t v = wrap_add(sintable[i], static_cast<int32_t>(frac));
    if (x & 0x02000000u) v = wrap_neg(v);
    return v;
}

int32_t icosine(int32_t angle) { return isine(wrap_add(angle, ANGLE_90)); }

void make_matrix(MATRIX m, int32_t rx, int32_t ry, int32_t rz, int32_t tx, int32_t ty, int32_t tz)
{
    // m = Rz * Rx * Ry with, as rows of a view,
    //   Ry = [c 0 -s; 0 1 0; s 0 c], Rx = [1 0 0; 0 c -s; 0 s c],
    //   Rz = [c -s 0; s c 0; 0 0 1].
    const int32_t sx = rotation_element(isine(rx)), cx = rotation_element(icosine(rx));
    const int32_t sy = rotation_element(isine(ry)), cy = rotation_element(icosine(ry));
    const int32_t sz = rotation_element(isine(rz)), cz = rotation_element(icosine(rz));
    const int32_t sxsy = m_mult(sx, sy), sxcy = m_mult(sx, cy);

    m[0][0] = wrap_add(m_mult(cz, cy), m_mult(sz, sxsy));
    m[0][1] = wrap_neg(m_mult(sz, cx));
    m[0][2] = wrap_sub(m_mult(sz, sxcy), m_mult(cz, sy));
    m[1][0] = wrap_sub(m_mult(sz, cy), m_mult(cz, sxsy));
    m[1][1] = m_mult(cz, cx);
    m[1][2] = wrap_neg(wrap_add(m_mult(sz, sy), m_mult(cz, sxcy)));
    m[2][0] = m_mult(cx, sy);
    m[2][1] = sx;
    m[2][2] = m_mult(cx, cy);
    m[3][0] = tx;
    m[3][1] = ty;
    m[3][2] = tz;
}

void matrix_mult(const MATRIX a, const MATRIX b, MATRIX r)
{
    int32_t t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            t[i][j] = dot_shift(a[i][0], b[0][j], a[i][1], b[1][j], a[i][2], b[2][j]);
        }
    const int32_t tx = b[3][0], ty = b[3][1], tz = b[3][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = t[i][j];
    r[3][0] = tx;
    r[3][1] = ty;
    r[3][2] = tz;
}

void matrix_point(const MATRIX m, int32_t* x, int32_t* y, int32_t* z)
{
    int32_t out[3];
    for (int i = 0; i < 3; ++i) out[i] = wrap_add(dot_shift(m[i][0], *x, m[i][1], *y, m[i][2], *z), m[3][i]);
    *x = out[0];
    *y = out[1];
    *z = out[2];
}

void matrix_transpose(const MATRIX src, MATRIX dst)
{
    int32_t t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = src[j][i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dst[i][j] = t[i][j];
    dst[3][0] = dst[3][1] = dst[3][2] = 0;
}

void inverse_matrix(const MATRIX src, MATRIX dst)
{
    int32_t tx = src[3][0], ty = src[3][1], tz = src[3][2];
    matrix_transpose(src, dst);
    matrix_point(dst, &tx, &ty, &tz);
    dst[3][0] = wrap_neg(tx);
    dst[3][1] = wrap_neg(ty);
    dst[3][2] = wrap_neg(tz);
}

void identity(MATRIX m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = (i == j) ? UNITY : 0;
}

void matrix_copy(const MATRIX src, MATRIX dst)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) dst[i][j] = src[i][j];
}

void matrix_rot_copy(const MATRIX src, MATRIX dst)
{
    matrix_copy(src, dst);
    dst[3][0] = dst[3][1] = dst[3][2] = 0;
}
