// The polygon fillers: edge rules, spans through the map mask, winding,
// and the metal and glass looks, checked in the planes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "demo/render/fmpmaskx.h"
#include "demo/render/fmultpx.h"
#include "demo/render/fmultpx_edges.h"
#include "demo/render/ftribltx.h"
#include "demo/render/gxsppt.h"
#include "vga_probe.h"

namespace {

class Fillers : public Display {
protected:
    void SetUp() override
    {
        Display::SetUp();
        setup_hdwe(0);
        load_color(9);
    }
    void TearDown() override { reset_hdwe(); }
};

// The columns of a row that differ from the background.
std::vector<int> drawn(int page, int y, uint8_t background = 0)
{
    std::vector<int> xs;
    for (int x = 0; x < 320; ++x)
        if (pixel(page, x, y) != background) xs.push_back(x);
    return xs;
}

int drawn_count(int page)
{
    int n = 0;
    for (uint8_t v : page_pixels(page)) n += v != 0;
    return n;
}

void tri_as_poly(int x1, int y1, int x2, int y2, int x3, int y3)
{
    const int pts[] = {x1, y1, x2, y2, x3, y3};
    fastpoly(3, pts);
}

void tri_as_metal(int x1, int y1, int x2, int y2, int x3, int y3)
{
    const int pts[] = {x1, y1, x2, y2, x3, y3};
    m_fastpoly(3, pts, 0x09, 0xFF, 0);  // palette row 0, level 9: colour 9
}

struct TriFiller {
    const char* name;
    void (*fill)(int, int, int, int, int, int);
};
void PrintTo(const TriFiller& f, std::ostream* os) { *os << f.name; }

class EachFiller : public Fillers, public ::testing::WithParamInterface<TriFiller> {};

TEST_P(EachFiller, CornerTriangleFillsRowsAboveItsBottom)
{
    GetParam().fill(0, 0, 0, 10, 10, 0);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(drawn(0, y), range(0, 10 - y)) << y;
    EXPECT_EQ(drawn(0, 10), std::vector<int>{});
    EXPECT_EQ(drawn_count(0), 65);
}

TEST_P(EachFiller, ClockwiseTriangleDrawsNothing)
{
    GetParam().fill(0, 0, 10, 0, 0, 10);
    EXPECT_EQ(drawn_count(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Triangles, EachFiller,
                         ::testing::Values(TriFiller{"fastri", &fastri}, TriFiller{"fastpoly", &tri_as_poly},
                                           TriFiller{"m_fastpoly", &tri_as_metal}));

TEST_F(Fillers, OnePixelSpanWritesOnePlaneOfOneByte)
{
    const int pts[] = {5, 0, 5, 1, 5, 1, 5, 0};
    fastpoly(4, pts);
    for (int p = 0; p < 4; ++p)
        for (int b = 0; b < 3; ++b) EXPECT_EQ(vga().plane(p, static_cast<uint16_t>(b)), p == 1 && b == 1 ? 9 : 0) << p << " " << b;
    EXPECT_EQ(drawn_count(0), 1);
}

TEST_F(Fillers, SpansAcrossByteBoundaries)
{
    const int narrow[] = {3, 0, 3, 1, 4, 1, 4, 0};
    fastpoly(4, narrow);
    EXPECT_EQ(vga().plane(3, 0), 9);
    EXPECT_EQ(vga().plane(0, 1), 9);
    EXPECT_EQ(drawn(0, 0), range(3, 4));

    // Partial bytes at both ends and whole bytes between them.
    const int wide[] = {1, 5, 1, 6, 13, 6, 13, 5};
    fastpoly(4, wide);
    EXPECT_EQ(drawn(0, 5), range(1, 13));
    EXPECT_EQ(drawn_count(0), 15);
}

TEST_F(Fillers, TwoTopVerticesStartFromTheLaterOne)
{
    // The same rectangle from either of its top corners.
    const int from_left[] = {10, 5, 10, 15, 20, 15, 20, 5};
    const int from_right[] = {20, 5, 10, 5, 10, 15, 20, 15};
    for (const int* pts : {from_left, from_right}) {
        clr_page(0, 0);
        setup_hdwe(0);
        load_color(9);
        fastpoly(4, pts);
        EXPECT_EQ(drawn(0, 4), std::vector<int>{});
        for (int y = 5; y < 15; ++y) ASSERT_EQ(columns_with(0, y, 9), range(10, 20)) << y;
        EXPECT_EQ(drawn(0, 15), std::vector<int>{});
    }
}

TEST_F(Fillers, TriangleAgreesWithPolygonFillerOnEveryShape)
{
    // Counter-clockwise triangles of each kind: flat top, flat bottom, the
    // left side longer, the right side longer, and ties on the top row.
    struct Tri {
        int x1, y1, x2, y2, x3, y3;
    };
    std::vector<Tri> tris = {
        {10, 10, 0, 40, 50, 20},   {10, 10, 0, 20, 50, 40},  {0, 0, 30, 30, 60, 0},
        {30, 0, 0, 30, 60, 30},    {5, 5, 6, 100, 7, 6},     {319, 0, 0, 199, 319, 199},
        {100, 50, 101, 51, 102, 50}, {7, 3, 3, 190, 250, 120}, {60, 0, 0, 0, 30, 30},
    };
    std::srand(4);
    for (int i = 0; i < 40; ++i) {
        Tri t{std::rand() % 320, std::rand() % 200, std::rand() % 320, std::rand() % 200, std::rand() % 320, std::rand() % 200};
        const long cross = static_cast<long>(t.x2 - t.x1) * (t.y3 - t.y1) - static_cast<long>(t.x3 - t.x1) * (t.y2 - t.y1);
        if (cross < 0) tris.push_back(t);                                 // counter-clockwise on the screen
        else if (cross > 0) tris.push_back({t.x1, t.y1, t.x3, t.y3, t.x2, t.y2});
    }
    ASSERT_GT(tris.size(), 40u);
    for (const Tri& t : tris) {
        clr_page(0, 0);
        clr_page(1, 0);
        setup_hdwe(0);
        load_color(9);
        set_drawpage(0);
        fastri(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
        set_drawpage(1);
        // Start the outline at the top so that both take the same top vertex.
        tri_as_poly(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
        set_drawpage(0);
        ASSERT_GT(drawn_count(0), 0) << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2 << " " << t.x3 << "," << t.y3;
        ASSERT_EQ(page_pixels(0), page_pixels(1)) << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2 << " " << t.x3 << "," << t.y3;
    }
}

TEST_F(Fillers, FlatTriangleDrawsNothing)
{
    fastri(0, 0, 5, 10, 10, 20);
    fastri(10, 20, 5, 10, 0, 0);
    EXPECT_EQ(drawn_count(0), 0);
}

TEST_F(Fillers, OutlinesBeyondTheVertexListsAreNotDrawn)
{
    // 38 points fit the filler's lists; 39 do not.
    std::vector<int> pts;
    for (int i = 0; i < 39; ++i) pts.insert(pts.end(), {i < 19 ? 10 : 50, i < 19 ? 10 + i : 48 - (i - 19) * 2});
    fastpoly(39, pts.data());
    m_fastpoly(39, pts.data(), 0x20, 0xFF, 0);
    EXPECT_EQ(drawn_count(0), 0);
    fastpoly(38, pts.data());
    EXPECT_GT(drawn_count(0), 0);
}

TEST_F(Fillers, OffScreenPointsStayOnTheirPage)
{
    const int pts[] = {-50, -50, -50, 400, 500, 400, 500, -50};
    set_drawpage(3);
    fastpoly(4, pts);
    m_fastpoly(4, pts, 0x35, 0xAA, 0xFF);
    set_drawpage(0);
    EXPECT_EQ(drawn(3, 0), range(0, 319));
    EXPECT_EQ(drawn(3, 199), range(0, 319));
    EXPECT_TRUE(strip_intact());
    EXPECT_EQ(drawn_count(2), 0);
}

struct GlassCase {
    int top;
    uint8_t first_planes;  // planes written on the first row
};

void PrintTo(const GlassCase& c, std::ostream* os) { *os << "top row " << c.top; }

class Glass : public Fillers, public ::testing::WithParamInterface<GlassCase> {};

TEST_P(Glass, CheckerboardFollowsTheRowParity)
{
    clr_page(0, 1);
    setup_hdwe(0);
    const int top = GetParam().top;
    const int pts[] = {0, top, 0, top + 4, 15, top + 4, 15, top};
    m_fastpoly(4, pts, 0x20, 0xAA, 0xFF);
    for (int y = top; y < top + 4; ++y) {
        const uint8_t planes = (y - top) % 2 ? GetParam().first_planes ^ 0x0F : GetParam().first_planes;
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixel(0, x, y) != 1, ((planes >> (x & 3)) & 1) != 0) << x << "," << y;
    }
    EXPECT_EQ(drawn(0, top + 4, 1), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(RowParity, Glass, ::testing::Values(GlassCase{11, 0x5}, GlassCase{10, 0xA}));

struct WaveCase {
    int color;
    int row;
    int index;  // palette index filled on that row
};

void PrintTo(const WaveCase& c, std::ostream* os) { *os << "colour " << c.color << " row " << c.row; }

class MetalWave : public Fillers, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(MetalWave, RowsFollowTheBrightnessWave)
{
    // One polygon from row 10 to row 59 of columns 40..47.
    const int pts[] = {40, 10, 40, 60, 47, 60, 47, 10};
    m_fastpoly(4, pts, GetParam().color, 0xFF, 0);
    EXPECT_EQ(columns_with(0, GetParam().row, static_cast<uint8_t>(GetParam().index)), range(40, 47));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MetalWave,
    ::testing::Values(
        // Palette row 3, phase 5, top row 10: counter 15, 16, 17 ... on rows 10, 11, 12 ...
        WaveCase{0x35, 10, 0x3F}, WaveCase{0x35, 11, 0x3F}, WaveCase{0x35, 12, 0x3E}, WaveCase{0x35, 25, 0x31},
        WaveCase{0x35, 26, 0x30}, WaveCase{0x35, 27, 0x30}, WaveCase{0x35, 28, 0x31}, WaveCase{0x35, 42, 0x3F},
        WaveCase{0x35, 43, 0x3F}, WaveCase{0x35, 44, 0x3E},
        // Bit 8 adds half a period: counter 31, 32, 33 on rows 10, 11, 12.
        WaveCase{0x1A5, 10, 0xA0}, WaveCase{0x1A5, 11, 0xA0}, WaveCase{0x1A5, 12, 0xA1}));

}  // namespace

namespace {

// Edge slopes without a division agree with the division, truncated towards
// zero, for every row count a screen holds and beyond (where the division is
// still used), at both ends of the column range.
TEST(EdgeSlope, AgreesWithTheDivisionEverywhere)
{
    std::vector<int> dxs = {1, -1, 2, -2, 3, 7, -7, 199, -199, 319, -319, 320, 1000, -1000, 32767, -32768, 65535, -65535, 65536, -65536, 100000, -100000};
    for (int dx = -700; dx <= 700; dx += 13) dxs.push_back(dx);
    for (int dy = 2; dy <= 600; ++dy)
        for (const int dx : dxs) {
            const int32_t want = static_cast<int32_t>((static_cast<int64_t>(dx) << 16) / dy);
            ASSERT_EQ(fill::edge_slope(dx, dy), want) << dx << "/" << dy;
        }
}

}  // namespace
