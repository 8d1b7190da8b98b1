// Scaling a true-colour picture (32-bit words, 0x00RRGGBB) to the size it is
// shown at, for a window that draws its pictures unscaled: whole pixels made
// larger by a whole factor, then fitted smoothly (sharp); nearest-pixel; or
// smooth throughout. Each row of the source is widened once per picture, and
// a row of the result is a copy of one such row or a blend of two.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class Scaler {
public:
    enum class Filter { sharp, nearest, smooth };

    // Sets up the scaling of `source_w` x `source_h` to `out_w` x `out_h`;
    // `whole` is the whole factor a sharp picture is first made larger by.
    void set(int source_w, int source_h, int out_w, int out_h, int whole, Filter filter);
    int out_w() const { return static_cast<int>(cols_.size()); }
    int out_h() const { return static_cast<int>(rows_.size()); }

    // Scales `source` (rows `source_pitch` words apart) into output rows
    // `first` to `last` (-1: to the end), `out` being row `first` and rows
    // `out_pitch` words apart.
    void scale(const uint32_t* source, int source_pitch, uint32_t* out, int out_pitch, int first = 0, int last = -1);
    // The output rows that source rows `from` to `to` colour: *first to
    // *last (*last < *first when none).
    void rows_of(int from, int to, int* first, int* last) const;

private:
    // Where one output pixel along an axis takes its colour: source pixel
    // `from`, blended with the next one by `weight`/256.
    struct Tap {
        uint16_t from;
        uint16_t weight;
    };
    static std::vector<Tap> axis(int source, int out, int whole, Filter filter);
    const uint32_t* widened(const uint32_t* source, int source_pitch, int row, int slot);

    std::vector<Tap> cols_, rows_;
    bool same_width_ = false;  // the columns are the source's own
    std::vector<uint32_t> lines_[2];  // two widened source rows
    int line_row_[2] = {-1, -1};
};

}  // namespace pc
