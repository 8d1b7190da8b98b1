// The stereo composer on its own: which eye the glasses' line shows, the
// eye pictures kept from successive retraces, anaglyph through each eye's
// palette, side by side, and the mirror viewer's halves.
#include <gtest/gtest.h>

#include <string>

#include "pc/host/snapshot.h"
#include "pc/linux/png.h"
#include "pc/host/stereo.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

using Mode = pc::Settings::Stereo;

// A small picture: every pixel `index`, except column x_mark in `mark`;
// palette entry `index` is (r, g, b) in DAC units, the rest black.
pc::Picture picture(int w, int h, uint8_t index, int r, int g, int b, int x_mark = -1, uint8_t mark = 0)
{
    pc::Picture p;
    p.width = w;
    p.height = h;
    p.graphics = true;
    p.pixels.assign(static_cast<size_t>(w) * h, index);
    for (int y = 0; y < h && x_mark >= 0; ++y) p.pixels[static_cast<size_t>(y) * w + x_mark] = mark;
    p.palette[index * 3] = static_cast<uint8_t>(r);
    p.palette[index * 3 + 1] = static_cast<uint8_t>(g);
    p.palette[index * 3 + 2] = static_cast<uint8_t>(b);
    return p;
}

std::string rgb(const pc::RgbPicture& p, int x, int y)
{
    const uint8_t* c = p.at(x, y);
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

TEST(GlassesLine, DtrWithoutOut2CarriesTheGlassesAndRtsPicksTheEye)
{
    const struct {
        uint8_t mcr;
        pc::Eye eye;
    } cases[] = {
        {0x03, pc::Eye::left},   // the switch's left-eye value
        {0x01, pc::Eye::right},  // its right-eye value
        {0x00, pc::Eye::none},   // switched off
        {0x02, pc::Eye::none},   // no DTR: no power
        {0x0B, pc::Eye::none},   // DTR, RTS and OUT2: a serial link's port
        {0x09, pc::Eye::none},
        {0x13, pc::Eye::none},   // loopback: the lines are not driven
        {0x07, pc::Eye::left},   // OUT1 plays no part
    };
    for (const auto& c : cases) EXPECT_EQ(pc::glasses_eye(c.mcr), c.eye) << int(c.mcr);
}

TEST(StereoComposer, AnaglyphTakesEachEyeThroughThePaletteItWasShownWith)
{
    pc::StereoComposer c(Mode::anaglyph);
    // The same index in both eyes' pages, white when the left eye's page was
    // shown and black when the right one's was.
    const pc::Picture white = picture(4, 2, 7, 63, 63, 63), black = picture(4, 2, 7, 0, 0, 0);
    EXPECT_TRUE(c.retrace(white, pc::Eye::left, pc::StereoViewer::none));
    EXPECT_TRUE(c.retrace(black, pc::Eye::right, pc::StereoViewer::none));
    ASSERT_TRUE(c.composing());
    EXPECT_TRUE(c.seen(pc::Eye::left) && c.seen(pc::Eye::right));
    ASSERT_EQ(c.composed().width, 4);
    ASSERT_EQ(c.composed().height, 2);
    EXPECT_EQ(rgb(c.composed(), 3, 1), "255,0,0") << "the left eye in red alone";
    // The other way round: the right eye in green and blue alone.
    c.retrace(black, pc::Eye::left, pc::StereoViewer::none);
    c.retrace(white, pc::Eye::right, pc::StereoViewer::none);
    EXPECT_EQ(rgb(c.composed(), 0, 0), "0,255,255");
    // Grey in the left eye: red follows its brightness, and the right eye's
    // black adds nothing.
    c.retrace(picture(4, 2, 7, 20, 20, 20), pc::Eye::left, pc::StereoViewer::none);
    c.retrace(black, pc::Eye::right, pc::StereoViewer::none);
    const uint8_t dim = c.composed().at(0, 0)[0];
    c.retrace(picture(4, 2, 7, 40, 40, 40), pc::Eye::left, pc::StereoViewer::none);
    EXPECT_GT(c.composed().at(0, 0)[0], dim);
    EXPECT_GT(dim, 0);
    EXPECT_EQ(c.composed().at(0, 0)[1], 0);
    EXPECT_EQ(c.composed().aspect_w * 3, c.composed().aspect_h * 4);
}

TEST(StereoComposer, SideBySideKeepsTheLatestPictureOfEachEye)
{
    pc::StereoComposer c(Mode::sbs);
    const pc::Picture red = picture(3, 2, 1, 63, 0, 0, 0, 2), blue = picture(3, 2, 1, 0, 0, 63);
    // Until the second eye comes, the one seen stands for both.
    c.retrace(red, pc::Eye::right, pc::StereoViewer::none);
    ASSERT_EQ(c.composed().width, 6);
    EXPECT_EQ(rgb(c.composed(), 1, 0), "255,0,0");
    EXPECT_FALSE(c.seen(pc::Eye::left));
    c.retrace(blue, pc::Eye::left, pc::StereoViewer::none);
    EXPECT_EQ(rgb(c.composed(), 1, 1), "0,0,255") << "left half: the left eye";
    EXPECT_EQ(rgb(c.composed(), 4, 1), "255,0,0") << "right half: the right eye";
    EXPECT_EQ(rgb(c.composed(), 3, 1), "0,0,0") << "the right eye's marked column";
    EXPECT_EQ(c.composed().aspect_w * 3, c.composed().aspect_h * 8) << "two 4:3 pictures";
    EXPECT_EQ(c.composed().pointer_width, 3);
    // A picture of another size (a mode change) makes no pair with the old one.
    c.retrace(picture(5, 2, 1, 0, 63, 0), pc::Eye::left, pc::StereoViewer::none);
    ASSERT_EQ(c.composed().width, 10);
    EXPECT_EQ(rgb(c.composed(), 7, 0), "0,255,0");
}

TEST(StereoComposer, MirrorViewerHalvesAreTurnedBackRound)
{
    pc::StereoComposer c(Mode::sbs);
    // An 8-wide screen: column 1 marked in the left half, column 5 in the
    // right, which the mirror shows the right eye as its column 2.
    pc::Picture screen = picture(8, 2, 1, 63, 63, 63, 1, 2);
    for (int y = 0; y < 2; ++y) screen.pixels[static_cast<size_t>(y) * 8 + 5] = 2;
    EXPECT_TRUE(c.retrace(screen, pc::Eye::none, pc::StereoViewer::mirror));
    ASSERT_EQ(c.composed().width, 8);
    std::string row;
    for (int x = 0; x < 8; ++x) row += c.composed().at(x, 0)[0] ? 'o' : 'x';
    EXPECT_EQ(row, "oxooooxo");
    EXPECT_EQ(c.composed().aspect_w * 3, c.composed().aspect_h * 4) << "the screen's own shape";
    // As anaglyph, one half-width picture of the halves' 2:3 shape.
    pc::StereoComposer a(Mode::anaglyph);
    a.retrace(screen, pc::Eye::none, pc::StereoViewer::mirror);
    EXPECT_EQ(a.composed().width, 4);
    EXPECT_EQ(a.composed().aspect_w * 3, a.composed().aspect_h * 2);
}

TEST(StereoComposer, MonoAlternateAndTextModePassThePictureOn)
{
    const pc::Picture p = picture(4, 2, 1, 63, 63, 63);
    pc::StereoComposer alt(Mode::alternate);
    EXPECT_FALSE(alt.retrace(p, pc::Eye::left, pc::StereoViewer::none));
    EXPECT_FALSE(alt.composing());

    pc::StereoComposer c(Mode::anaglyph);
    EXPECT_FALSE(c.retrace(p, pc::Eye::none, pc::StereoViewer::none)) << "no glasses, no mirror: mono";
    EXPECT_FALSE(c.composing());
    c.retrace(p, pc::Eye::left, pc::StereoViewer::none);
    ASSERT_TRUE(c.composing());
    // Glasses off (the program ended them): back to the monitor's picture.
    EXPECT_TRUE(c.retrace(p, pc::Eye::none, pc::StereoViewer::none));
    EXPECT_FALSE(c.composing());
    EXPECT_FALSE(c.seen(pc::Eye::left));
    c.retrace(p, pc::Eye::left, pc::StereoViewer::none);
    pc::Picture text = p;
    text.graphics = false;
    c.retrace(text, pc::Eye::left, pc::StereoViewer::none);
    EXPECT_FALSE(c.composing());
}

TEST(Snapshot, RgbPngRoundTripAndItsErrors)
{
    pc::RgbPicture pic;
    pic.width = 3;
    pic.height = 2;
    for (int i = 0; i < 18; ++i) pic.rgb.push_back(static_cast<uint8_t>(i * 14));
    const std::string path = testing::TempDir() + "/rgb.png";
    std::string error;
    ASSERT_TRUE(pc::write_png_rgb(pic, path, &error)) << error;
    pc::RgbPicture back;
    ASSERT_TRUE(pc::read_png_rgb(path, &back, &error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgb, pic.rgb);
    EXPECT_FALSE(pc::write_png_rgb(pic, "/nonexistent/dir/x.png", &error));
    EXPECT_FALSE(error.empty());
    pic.rgb.pop_back();
    EXPECT_FALSE(pc::write_png_rgb(pic, path, &error)) << "a short buffer";
    // An indexed PNG is not read as true colour.
    pc::Picture indexed;
    indexed.width = indexed.height = 1;
    indexed.graphics = true;
    indexed.pixels = {0};
    ASSERT_TRUE(pc::write_png(indexed, path, &error)) << error;
    EXPECT_FALSE(pc::read_png_rgb(path, &back, &error));
}

}  // namespace

namespace {

void set_start(uint16_t start)
{
    pc::out16(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
    pc::out16(0x3D4, static_cast<uint16_t>((start << 8) | 0x0D));
}

void wait_for_retrace()
{
    while (pc::in8(0x3DA) & 8) {}
    while (!(pc::in8(0x3DA) & 8)) {}
}

TEST(StereoScreen, TheGlassesLineGoesWithThePageTheMonitorShows)
{
    pc::bios_set_mode(0x13);
    pc::Vga& vga = pc::Machine::get().vga();
    pc::StereoScreen screen(Mode::sbs, pc::com_port(0), pc::com_port(1));
    pc::out8(0x2FC, 3);  // glasses on COM2: the left eye
    set_start(0);
    wait_for_retrace();
    screen.retrace(vga, nullptr);
    EXPECT_TRUE(screen.composer().seen(pc::Eye::left));
    EXPECT_FALSE(screen.composer().seen(pc::Eye::right));

    // The switch to the right eye: line and page change together, but the
    // page shows only from the next retrace, so this frame is left out.
    pc::out8(0x2FC, 1);
    set_start(16000);
    screen.retrace(vga, nullptr);
    EXPECT_FALSE(screen.composer().seen(pc::Eye::right));
    wait_for_retrace();
    screen.retrace(vga, nullptr);
    EXPECT_TRUE(screen.composer().seen(pc::Eye::right));
    EXPECT_TRUE(screen.composer().composing());

    // Glasses off: the monitor's picture again.
    pc::out8(0x2FC, 0);
    screen.retrace(vga, nullptr);
    EXPECT_FALSE(screen.composer().composing());
    pc::bios_set_mode(3);
}

}  // namespace
