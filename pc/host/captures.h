// Captures worth sharing: where they go and what they are called, and the
// picture as the window shows it (4:3, through the window's filter) for a
// screenshot or a video, worked out the same way on every platform.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pc/host/rgb_picture.h"
#include "pc/host/settings.h"
#include "pc/picture.h"

namespace pc {

// The folder captures go to: DESKVR_CAPTURES when set, else `deskvr` in the
// platform's pictures folder (`pictures`).
std::string capture_folder(const Settings& settings, const std::string& pictures);

// A new name `program-NNN.ext` in `folder`, which is made when missing;
// empty with the reason in `error` when it cannot be made or no number is
// left.
std::string next_capture_name(const std::string& folder, const std::string& program, const std::string& ext,
                              std::string* error);

// The hidden name a capture is written under until it is whole.
std::string partial_name(const std::string& path);

// A file written whole or not at all: the data go to a hidden name beside
// `path` (`write` fills it), which then takes the real name.
bool write_whole(const std::string& path, const std::function<bool(const std::string& to, std::string* error)>& write,
                 std::string* error);

// The PC's page in true colour, each 6-bit DAC value widened to eight bits
// as a monitor shows it.
void to_rgb(const Picture& page, RgbPicture* out);

// The whole factor a sharp picture is first made larger by at a size: the
// largest that fits, in the window and in a capture alike.
int whole_factor(int source_w, int source_h, int width, int height);

// The picture scaled to `width` x `height` by the window's own scaler:
// sharp (a whole factor with whole pixels, then a smooth fit), nearest or
// smooth (bilinear).
void shown_picture(const RgbPicture& in, int width, int height, Settings::Filter filter, RgbPicture* out);

// The size of a 4:3 (or `aspect_w`:`aspect_h`) picture at a whole factor of
// `width`: used when no window says what it shows.
void shown_size(int width, int aspect_w, int aspect_h, int factor, int* out_w, int* out_h);

}  // namespace pc
