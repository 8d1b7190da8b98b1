// The lookup tables of the fixed-point maths, filled once at renderer set-up
// (fill_sqrt, fill_sine, fill_sclip, in that order) and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>

// Quarter sine wave in 256 steps of 90/256 degrees, 3.29; entries 256 and
// 257 are exactly 1.0 (the upper interpolation point of entry 255).
extern std::array<int32_t, 258> sintable;
// sqrt(i) * 1024 for i = 0..1023 (6.10); indexed by the lighting code.
extern std::array<int16_t, 1024> sqrtable;
// floor(2^64 / sqrtable[i]) + 1 where the root is 2 or more, else 0: for any
// n below 2^32, n / sqrtable[i] is the high word of n * sqrt_reciprocal[i].
extern std::array<uint64_t, 1024> sqrt_reciprocal;

// The high 64 bits of n * r for n below 2^32 (with such a reciprocal, the
// quotient) from two 32 x 32-bit products, for targets without a 128-bit
// type.
constexpr uint64_t high_word_by_halves(uint64_t n, uint64_t r)
{
    return (n * (r >> 32) + ((n * (r & 0xFFFFFFFFu)) >> 32)) >> 32;
}

// The same as one 128-bit product where the compiler has the type.
constexpr uint64_t high_word(uint64_t n, uint64_t r)
{
#if defined(__SIZEOF_INT128__)
    __extension__ using u128 = unsigned __int128;
    return static_cast<uint64_t>((static_cast<u128>(n) * r) >> 64);
#else
    return high_word_by_halves(n, r);
#endif
}
// Unit normal (cosine, sine) of a clip plane of slope i/16, 3.29.
extern std::array<int32_t, 800> sclip_C;
extern std::array<int32_t, 800> sclip_M;

int fill_sine();
int fill_sclip();
int fill_sqrt();
