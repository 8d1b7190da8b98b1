#include "demo/app/save.h"

#include <cstring>

namespace viewer {

std::FILE* save_open(SAVE_FILE* s, const char* name, const char* mode)
{
    s->file = nullptr;
    s->save = nullptr;
    const size_t len = std::strlen(name);
    if (len == 0 || len > SAVE_NAME_MAX) return nullptr;
    s->save = pc::save_start(name, std::strchr(mode, 'b') != nullptr);
    s->file = pc::save_stream(s->save);
    return s->file;
}

int save_close(SAVE_FILE* s, int written)
{
    const bool ok = pc::save_finish(s->save, written != 0);
    s->save = nullptr;
    s->file = nullptr;
    return ok ? 1 : 0;
}

const char* const save_failed_text = "Could not write file";

std::FILE* open_for_reading(const char* name, const char* mode)
{
    std::FILE* f = std::fopen(name, mode);
    if (!f) return nullptr;
    const int c = std::fgetc(f);
    if (c == EOF && std::ferror(f)) {
        std::fclose(f);
        return nullptr;
    }
    std::ungetc(c, f);
    return f;
}

}  // namespace viewer
