// Stands in for an OpenGL library that is slow to start, as a software
// OpenGL is on a busy machine (a thread per core, a compiler): named by
// SDL_OPENGL_LIBRARY, it takes four seconds to load in the display probe,
// and then has nothing SDL can draw with.
#include <unistd.h>

#include <cstdlib>

namespace {

[[gnu::constructor]] void start_slowly()
{
    if (std::getenv("DESKVR_DISPLAY_PROBE")) sleep(4);
}

}  // namespace
