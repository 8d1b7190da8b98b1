/*
 * Moves pictures between memory and 8-bit PNG files through libpng. The public functions describe
 * a picture by its size, palette and a callback that gives the address of each row; one shared
 * writer and one shared reader do the file handling, the libpng calls and the error exits. Indexed
 * pictures keep 6-bit palette values in memory and 8-bit ones in the file, so colors are converted
 * on the way in and out.
 */
#include "pc/linux/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "pc/host/snapshot.h"

namespace pc {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// One 8-bit PNG file written from rows (`row_of(y)` gives row y's bytes),
// with an optional palette of 256 entries. libpng's errors land in the
// setjmp here, the one frame that calls it.
bool write_png_file(const std::string& path, int width, int height, int color_type, const png_color* palette,
                    const std::function<const uint8_t*(int y)>& row_of, std::string* error)
{
    // Opened before the setjmp below, so the file is closed on each return, also after a libpng
    // error.
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        *error = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // One or both pointers may be null here, which libpng's destroy call accepts.
        png_destroy_write_struct(&png, &info);
        *error = "out of memory";
        return false;
    }
    // The first pass gets 0 and goes on; an error in a later libpng call jumps back here with
    // another value. png and info are not changed after this point, so they are still good for the
    // cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(row_of(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Part of the data may still sit in the stdio buffer. FileCloser ignores the result of fclose,
    // so a full disk that shows up this late has to be caught here.
    if (std::fflush(f.get()) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

// One 8-bit PNG file of `color_type` read: `size(width, height, palette,
// entries)` makes room (the palette may be null), `row_of(y)` says where row
// y goes. `wrong` is the error for another kind of PNG.
bool read_png_file(const std::string& path, int color_type, const char* wrong,
                   const std::function<void(int width, int height, const png_color* palette, int entries)>& size,
                   const std::function<uint8_t*(int y)>& row_of, std::string* error)
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        *error = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "not a readable PNG file";
        return false;
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    // The row buffers are sized for exactly one layout, one byte per pixel for indexed and three
    // for RGB, so another kind is turned away before a row is read.
    if (png_get_color_type(png, info) != color_type || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = wrong;
        return false;
    }
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    png_colorp palette = nullptr;
    int entries = 0;
    // The entries belong to info and go away with it, so `size` must copy what it wants to keep.
    if (!png_get_PLTE(png, info, &palette, &entries)) palette = nullptr;
    // This comes before the rows because row_of points into the memory that `size` allocates.
    size(width, height, palette, entries);
    for (int y = 0; y < height; ++y) png_read_row(png, row_of(y), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool write_png(const Picture& pic, const std::string& path, std::string* error)
{
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        // Three bytes make one color: entry 5 comes from bytes 15, 16 and 17.
        palette[i] = {dac_eight(pic.palette[i * 3]), dac_eight(pic.palette[i * 3 + 1]), dac_eight(pic.palette[i * 3 + 2])};
    }
    return write_png_file(path, pic.width, pic.height, PNG_COLOR_TYPE_PALETTE, palette,
                          [&](int y) { return &pic.pixels[static_cast<size_t>(y) * pic.width]; }, error);
}

bool write_png_rgb(const RgbPicture& pic, const std::string& path, std::string* error)
{
    // The buffer must match the size exactly, so that each row pointer stays inside it: 320 x 200
    // needs 192000 bytes.
    if (pic.width <= 0 || pic.height <= 0 || pic.rgb.size() != static_cast<size_t>(pic.width) * pic.height * 3) {
        *error = "no picture to write";
        return false;
    }
    return write_png_file(path, pic.width, pic.height, PNG_COLOR_TYPE_RGB, nullptr,
                          [&](int y) { return &pic.rgb[static_cast<size_t>(y) * pic.width * 3]; }, error);
}

bool read_png_rgb(const std::string& path, RgbPicture* pic, std::string* error)
{
    return read_png_file(
        path, PNG_COLOR_TYPE_RGB, "not an 8-bit RGB PNG",
        [&](int width, int height, const png_color*, int) {
            pic->width = width;
            pic->height = height;
            // From here on the caller's picture has the new size, even if a later row fails to
            // read.
            pic->rgb.assign(static_cast<size_t>(width) * height * 3, 0);
        },
        [&](int y) { return &pic->rgb[static_cast<size_t>(y) * pic->width * 3]; }, error);
}

bool read_png(const std::string& path, Picture* pic, std::string* error)
{
    return read_png_file(
        path, PNG_COLOR_TYPE_PALETTE, "not an 8-bit indexed PNG",
        [&](int width, int height, const png_color* palette, int entries) {
            pic->width = width;
            pic->height = height;
            pic->graphics = true;
            pic->palette.fill(0);
            // A PNG may carry fewer than 256 entries; the remaining ones keep the zeros filled in
            // above.
            for (int i = 0; palette && i < entries && i < 256; ++i) {
                // Dropping the two low bits returns to the 6-bit range: 255 becomes 63.
                pic->palette[i * 3] = static_cast<uint8_t>(palette[i].red >> 2);
                pic->palette[i * 3 + 1] = static_cast<uint8_t>(palette[i].green >> 2);
                pic->palette[i * 3 + 2] = static_cast<uint8_t>(palette[i].blue >> 2);
            }
            pic->pixels.assign(static_cast<size_t>(width) * height, 0);
        },
        [&](int y) { return &pic->pixels[static_cast<size_t>(y) * pic->width]; }, error);
}

}  // namespace pc
