// Saves in the browser's folder: the new content goes to a temporary beside
// the target and takes its place only when all of it was written, so a save
// that fails leaves the old file as it was.
#include <cstdio>
#include <string>

#include "pc/savefile.h"

namespace pc {

struct SaveFile {
    std::string target, temporary;
    std::FILE* stream = nullptr;
};

SaveFile* save_start(const char* target, bool binary)
{
    auto* save = new SaveFile{target, std::string(target) + ".saving", nullptr};
    save->stream = std::fopen(save->temporary.c_str(), binary ? "wb" : "w");
    if (!save->stream) {
        delete save;
        return nullptr;
    }
    return save;
}

std::FILE* save_stream(SaveFile* save) { return save->stream; }

bool save_finish(SaveFile* save, bool keep)
{
    bool ok = std::fflush(save->stream) == 0 && !std::ferror(save->stream);
    ok = std::fclose(save->stream) == 0 && ok;
    if (keep && ok) ok = std::rename(save->temporary.c_str(), save->target.c_str()) == 0;
    else ok = false;
    if (!ok) std::remove(save->temporary.c_str());
    delete save;
    return ok;
}

}  // namespace pc
