// The picture a window keeps tells which rows of the next one changed, and
// which bytes of them: only those, unless the size, the palette or the kind
// of picture changed; the canvas's pixels made in parts of rows are those of
// the whole picture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "pc/host/kept_picture.h"
#include "pc/web/rgba.h"

namespace {

// The content depends only on the size, so two calls with the same w and h give equal pictures.
// Pixel i holds i * 7 modulo 256, which makes neighbours differ, and the palette bytes stay within
// 0 to 63.
pc::Picture picture(int w, int h)
{
    pc::Picture p;
    p.width = w;
    p.height = h;
    p.graphics = true;
    p.pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < p.palette.size(); ++i) p.palette[i] = static_cast<uint8_t>(i % 64);
    return p;
}

// Looks up each pixel's three palette bytes and copies them without widening, so the result also
// stays within 0 to 63. A pixel of value 7 takes palette bytes 21, 22 and 23.
pc::RgbPicture rgb(const pc::Picture& p)
{
    pc::RgbPicture r;
    r.width = p.width;
    r.height = p.height;
    r.rgb.resize(p.pixels.size() * 3);
    for (size_t i = 0; i < p.pixels.size(); ++i) std::memcpy(&r.rgb[i * 3], &p.palette[p.pixels[i] * 3u], 3);
    return r;
}

// The rows counted as changed when `next` follows `first`, each with the
// span of its bytes that changed.
struct Row {
    int y;
    size_t from, to;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Row& r) { return o << r.y << ":" << r.from << "-" << r.to; }

// Asks for every row of the first picture and drops the answers, because asking is what stores a
// row. Then it starts the next picture and collects the rows reported, with `every` forcing all of
// them.
template <class First, class Next> std::vector<Row> changed(const First& first, const Next& next, bool every = false)
{
    pc::KeptPicture kept;
    bool all = kept.start(first);
    for (int y = 0; y < first.height; ++y) kept.changed(y, all);
    all = kept.start(next);
    std::vector<Row> rows;
    for (int y = 0; y < next.height; ++y) {
        // No expected span contains 99, so a reported row whose span was left unset fails the
        // comparison.
        size_t from = 99, to = 99;
        if (kept.changed(y, all || every, &from, &to)) rows.push_back({y, from, to});
    }
    // What was kept is the new picture: nothing changes again.
    kept.start(next);
    // The result of start() is ignored and false passed, so only the stored bytes decide. A row
    // not refreshed above would be reported here.
    for (int y = 0; y < next.height; ++y) EXPECT_FALSE(kept.changed(y, false)) << y;
    return rows;
}

// The span counts bytes and excludes its end: the width for an indexed picture, three times the
// width for an RGB one.
std::vector<Row> whole(int rows, size_t bytes)
{
    std::vector<Row> out;
    for (int y = 0; y < rows; ++y) out.push_back({y, 0, bytes});
    return out;
}

TEST(KeptPicture, OnlyTheRowsThatChangedUnlessTheWholePictureDid)
{
    const pc::Picture base = picture(8, 5);
    struct Case {
        const char* what;
        std::function<void(pc::Picture*)> change;
        std::vector<Row> rows;
    };
    // One span covers a whole row, so changed pixels 1 and 6 give 1 to 7. The size case goes from
    // 8x5 to 4x10, both 40 equal bytes, so only the dimensions tell the pictures apart.
    const Case cases[] = {
        {"nothing", [](pc::Picture*) {}, {}},
        {"a pixel in row 3", [](pc::Picture* p) { p->pixels[3 * 8 + 5] ^= 1; }, {{3, 5, 6}}},
        {"the first and the last pixel",
         [](pc::Picture* p) {
             p->pixels[0] ^= 1;
             p->pixels[4 * 8 + 7] ^= 1;
         },
         {{0, 0, 1}, {4, 7, 8}}},
        {"two pixels of a row and what lies between",
         [](pc::Picture* p) {
             p->pixels[2 * 8 + 1] ^= 1;
             p->pixels[2 * 8 + 6] ^= 1;
         },
         {{2, 1, 7}}},
        {"a palette entry", [](pc::Picture* p) { p->palette[100] ^= 1; }, whole(5, 8)},
        {"the size", [](pc::Picture* p) { *p = picture(4, 10); }, whole(10, 4)},
    };
    for (const Case& c : cases) {
        pc::Picture next = base;
        c.change(&next);
        EXPECT_EQ(changed(base, next), c.rows) << c.what;
    }
    EXPECT_EQ(changed(base, base, true), whole(5, 8)) << "every row asked for";
}

TEST(KeptPicture, AnotherKindOfPictureChangesEveryRowThenOnlyItsOwnRows)
{
    const pc::Picture indexed = picture(6, 3);
    pc::RgbPicture colours = rgb(indexed);
    EXPECT_EQ(changed(indexed, colours), whole(3, 18));
    EXPECT_EQ(changed(colours, indexed), whole(3, 6));
    pc::RgbPicture next = colours;
    // Byte 4 is the second component of pixel 1, and the expected span 4 to 5 shows that RGB rows
    // are compared by byte, not by pixel.
    next.rgb[1 * 18 + 4] ^= 1;
    EXPECT_EQ(changed(colours, next), (std::vector<Row>{{1, 4, 5}}));
}

TEST(CanvasPixels, PartsOfRowsMakeThePictureThroughTheWidenedPalette)
{
    const pc::Picture p = picture(5, 4);
    std::array<uint32_t, 256> colours{};
    pc::palette_rgba(p.palette, &colours);
    // No expected byte can be 0xEE, neither a widened colour, a plain one nor the alpha, so a byte
    // that no part wrote shows up.
    std::vector<uint8_t> out(static_cast<size_t>(p.width) * p.height * 4, 0xEE);
    std::vector<uint8_t> from_rgb = out;
    const pc::RgbPicture r = rgb(p);
    // Each row in two parts, split at another place in each.
    for (int y = 0; y < p.height; ++y) {
        // Row 0 starts with an empty part and row 3 splits at pixel 3. The RGB calls split from
        // the other end, so there row 0 has its empty part last.
        pc::picture_row_rgba(p, colours, y, 0, y, &out);
        pc::picture_row_rgba(p, colours, y, y, p.width, &out);
        pc::rgb_row_rgba(r, y, 0, p.width - y, &from_rgb);
        pc::rgb_row_rgba(r, y, p.width - y, p.width, &from_rgb);
    }
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        const uint8_t* c = &p.palette[p.pixels[i] * 3u];
        for (int k = 0; k < 3; ++k) {
            // Widening repeats the top two of six bits at the bottom: 63 becomes 252 | 3 = 255 and
            // 32 becomes 128 | 2 = 130. The RGB bytes are expected unwidened.
            EXPECT_EQ(out[i * 4 + k], (c[k] << 2) | (c[k] >> 4)) << i;
            EXPECT_EQ(from_rgb[i * 4 + k], c[k]) << i;
        }
        EXPECT_EQ(out[i * 4 + 3], 255);
        EXPECT_EQ(from_rgb[i * 4 + 3], 255);
    }
}

}  // namespace
