// Fixed-point transforms: the MATRIX type, the one point rule, and sine and
// cosine from the quarter-wave table.
//
// Formats: coordinates are plain 32-bit integers; angles are degrees x 65536
// (16.16, never normalised); unit fractions (sines, rotation elements,
// normals) are scaled by 2^29 ("3.29"). Products are formed in 64 bits.
#pragma once

#include <cstdint>

// Rows 0..2: the rotation in 3.29; row 3: the translation in world units.
// Point rule: p'[i] = ((m[i][0]*p0 + m[i][1]*p1 + m[i][2]*p2) >> 29) + m[3][i].
typedef int32_t MATRIX[4][3];

constexpr int32_t UNITY = 0x20000000;      // 1.0 in 3.29
constexpr int32_t ANGLE_90 = 0x005A0000;   // 90 degrees in 16.16

// Two's-complement arithmetic on 32-bit values (overflow wraps, as on the
// machine the formats were made for).
constexpr int32_t wrap_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrap_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrap_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
constexpr int32_t wrap_mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Float to 32-bit integer, truncated toward zero; values beyond the range
// saturate and NaN gives 0, so that no input makes the conversion undefined.
int32_t float_to_long(double v);

// Sine and cosine of a 16.16-degree angle, in 3.29 (sin 90 = 0x1FFFFFFF).
int32_t isine(int32_t angle);
int32_t icosine(int32_t angle);
// (a * b) >> 29 with a 64-bit product, low 32 bits.
int32_t m_mult(int32_t a, int32_t b);

// Rotation for the three angles (about x, y, z) into rows 0..2, (tx, ty, tz)
// into row 3. Read as a view, the rows are the eye's right, up and forward
// axes in world coordinates; positive ry turns the eye to the right, positive
// rx raises it, positive rz banks it clockwise. Read as a segment transform,
// it maps local coordinates to the parent's frame.
void make_matrix(MATRIX m, int32_t rx, int32_t ry, int32_t rz, int32_t tx, int32_t ty, int32_t tz);
// Rotation of r := rotation of a x rotation of b; row 3 of r := row 3 of b.
// r may be a or b.
void matrix_mult(const MATRIX a, const MATRIX b, MATRIX r);
// (x, y, z) := m applied to (x, y, z), translation included.
void matrix_point(const MATRIX m, int32_t* x, int32_t* y, int32_t* z);
// Rotation of dst := transpose of the rotation of src; row 3 of dst := 0.
void matrix_transpose(const MATRIX src, MATRIX dst);
// dst := inverse of the rigid transform src. dst may be src.
void inverse_matrix(const MATRIX src, MATRIX dst);
void identity(MATRIX m);
void matrix_copy(const MATRIX src, MATRIX dst);
// Copies all of src, then clears the translation of dst.
void matrix_rot_copy(const MATRIX src, MATRIX dst);
