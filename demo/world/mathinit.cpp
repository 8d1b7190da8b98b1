// Builders of the sine, square-root and clip-slope tables. The only floating
// point of the maths: each runs once, before any view is computed.
#include "demo/world/mathinit.h"

#include <cmath>

std::array<int32_t, 258> sintable{};
std::array<int16_t, 1024> sqrtable{};
std::array<uint64_t, 1024> sqrt_reciprocal{};
std::array<int32_t, 800> sclip_C{};
std::array<int32_t, 800> sclip_M{};

int fill_sine()
{
    // The step is 3.14159 / 512 exactly as written, not a finer pi.
    for (int i = 0; i < 256; ++i)
        sintable[i] = static_cast<int32_t>(std::sin(i * (3.14159 / 512)) * 536870912.0);
    sintable[256] = 0x20000000;
    sintable[257] = 0x20000000;
    return 0;
}

int fill_sclip()
{
    for (int i = 0; i < 800; ++i) {
        const double s = i / 16.0;
        const float r = static_cast<float>(1.0 / std::sqrt(s * s + 1.0));
        sclip_C[i] = static_cast<int32_t>(536870912.0 * r);
        sclip_M[i] = static_cast<int32_t>(s * r * 536870912.0);
    }
    return 0;
}

int fill_sqrt()
{
    for (int i = 0; i < 1024; ++i) {
        sqrtable[i] = static_cast<int16_t>(std::sqrt(static_cast<double>(i)) * 1024.0);
        const auto root = static_cast<uint64_t>(sqrtable[i]);
        sqrt_reciprocal[i] = root >= 2 ? UINT64_MAX / root + 1 : 0;
    }
    return 0;
}
