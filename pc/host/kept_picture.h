// The picture a window showed last, to tell which rows of the next one
// changed: a window makes again only those.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/host/rgb_picture.h"
#include "pc/picture.h"

namespace pc {

class KeptPicture {
public:
    // Starts comparing `pic` with the picture kept; true when every row
    // counts as changed (another size, palette or kind of picture).
    bool start(const Picture& pic)
    {
        return start_rows(pic.pixels.data(), pic.width, pic.height, false, &pic.palette);
    }
    bool start(const RgbPicture& pic)
    {
        return start_rows(pic.rgb.data(), pic.width * 3, pic.height, true, nullptr);
    }
    // Whether row `y` of the started picture differs from the kept one (or
    // `every` says it counts anyway); the row is kept from now on.
    bool changed(int y, bool every)
    {
        size_t from = 0, to = 0;
        return changed(y, every, &from, &to);
    }
    // The same, with the bytes of the row that changed: from *from up to
    // *to (all of them when `every`).
    bool changed(int y, bool every, size_t* from, size_t* to)
    {
        const size_t at = static_cast<size_t>(y) * row_bytes_;
        const uint8_t* kept = &rows_[at];
        const uint8_t* next = &source_[at];
        size_t a = 0, b = row_bytes_;
        if (!every) {
            if (std::memcmp(kept, next, row_bytes_) == 0) return false;
            while (kept[a] == next[a]) ++a;
            while (kept[b - 1] == next[b - 1]) --b;
        }
        std::memcpy(&rows_[at + a], next + a, b - a);
        *from = a;
        *to = b;
        return true;
    }

    // The picture kept: its bytes (a palette index or red, green and blue a
    // pixel), whether it is true-colour, and its palette.
    size_t size() const { return rows_.size(); }
    const uint8_t* row(int y) const { return &rows_[static_cast<size_t>(y) * row_bytes_]; }
    bool rgb() const { return rgb_; }
    const std::array<uint8_t, 768>& palette() const { return palette_; }

private:
    bool start_rows(const uint8_t* source, int row_bytes, int rows, bool rgb, const std::array<uint8_t, 768>* palette)
    {
        const size_t size = static_cast<size_t>(row_bytes) * rows;
        bool all = rows_.size() != size || row_bytes_ != static_cast<size_t>(row_bytes) || rgb_ != rgb;
        if (palette && *palette != palette_) {
            palette_ = *palette;
            all = true;
        }
        rows_.resize(size);
        row_bytes_ = static_cast<size_t>(row_bytes);
        rgb_ = rgb;
        source_ = source;
        return all;
    }

    std::vector<uint8_t> rows_;
    size_t row_bytes_ = 0;
    std::array<uint8_t, 768> palette_{};
    bool rgb_ = false;
    const uint8_t* source_ = nullptr;
};

}  // namespace pc
