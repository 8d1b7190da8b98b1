// Writing PLG objects, figures with their PLG parts, and OBJ files with
// their material files. Every file is written to a temporary beside its
// target and renamed into place only when all of them were written, so a
// failure leaves nothing half made.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/plgconv/model.h"

namespace plgconv {

// Temporaries for a set of output files, renamed together by commit().
class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();  // removes the temporaries unless committed

    // A stream for the target, or null (with *error set).
    std::FILE* open(const std::string& target, std::string* error);
    // The temporary written for a target.
    std::string temporary(const std::string& target) const;
    // Closes every stream and renames every temporary onto its target.
    bool commit(std::string* error);

private:
    struct Entry {
        std::string target, temp;
        std::FILE* stream;
    };
    std::vector<Entry> entries_;
    bool committed_ = false;
};

// A name the PLG and figure readers take back as one word: letters, digits,
// "_", "-" and "." only, at most 99 characters, never empty.
std::string plain_name(const std::string& name, const std::string& fallback);

// All parts, in world coordinates, as the objects of one PLG file.
bool write_plg(const Model& model, const std::string& path, OutputSet* out, std::string* error);
// A figure: a segment per part at its placement, its object in a PLG file
// of its own beside the figure. Objects get the sort value `sort`.
bool write_figure(const Model& model, const std::string& path, int sort, const std::string& comment, OutputSet* out,
                  std::vector<std::string>* written, std::string* error);
// All parts in world coordinates as OBJ objects, with a material per colour
// word in a material file beside it (same name, .mtl).
bool write_obj(const Model& model, const std::string& path, OutputSet* out, std::string* error);

}  // namespace plgconv
