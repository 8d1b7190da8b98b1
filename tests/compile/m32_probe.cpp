// Whether the compiler has a library for 32-bit pointers.
#include <cstdint>
static_assert(sizeof(void*) == 4);
