// The BGI-style library on the VGA model: pages, colours, exclusive-or
// drawing, line styles and clipping, as the hand demo uses them.
#include <gtest/gtest.h>

#include "pc/conio.h"
#include "pc/graphics.h"
#include "pc/machine.h"

namespace {

// Draws through the BGI-style calls and checks the picture that the emulated VGA shows, so
// library, pages and palette are tested together. Each test on the fixture starts in 640 by 350
// with both pages cleared and page 0 both active and visible; a line on the other page is seen
// only once that page is made visible. Pixels in the picture are DAC entries, not colour numbers,
// so expected colours are translated first. The last two tests use no fixture: one provokes
// start-up errors and the other feeds the emulated keyboard.
pc::Picture shown() { return pc::Machine::get().vga().picture(true); }

struct Graphics : ::testing::Test {
    void SetUp() override
    {
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(graphresult(), grOk);
        // cleardevice clears the active page only, so each page is made active in turn.
        setactivepage(0);
        cleardevice();
        setactivepage(1);
        cleardevice();
        setactivepage(0);
        setvisualpage(0);
    }
    void TearDown() override { closegraph(); }
};

// The DAC entry of a standard EGA colour through the attribute palette.
int dac_of(int colour)
{
    // Colour 6 is entry 20 and not 6, and the bright colours 8 to 15 lie at 56 to 63.
    constexpr int ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    return ega[colour];
}

TEST_F(Graphics, ModeIs640By350WithTheStandardColours)
{
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 349);
    const pc::Picture p = shown();
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 350);
    struct Rgb { int colour, r, g, b; };
    for (Rgb c : {Rgb{1, 0, 0, 42}, Rgb{12, 63, 21, 21}, Rgb{15, 63, 63, 63}}) {
        // An entry takes three values from i * 3 on, red, green and blue, each 0 to 63. Colour 12
        // is entry 60, at 180 to 182.
        const int i = dac_of(c.colour);
        EXPECT_EQ(p.palette[i * 3], c.r) << c.colour;
        EXPECT_EQ(p.palette[i * 3 + 1], c.g) << c.colour;
        EXPECT_EQ(p.palette[i * 3 + 2], c.b) << c.colour;
    }
}

TEST_F(Graphics, LinesLandOnTheActivePageAndShowWhenItIsVisible)
{
    setactivepage(1);
    setcolor(12);
    line(10, 20, 20, 20);
    EXPECT_EQ(shown().at(15, 20), 0) << "page 0 is shown";
    setvisualpage(1);
    const pc::Picture p = shown();
    // Both end points belong to the line, so eleven pixels are lit.
    for (int x = 10; x <= 20; ++x) EXPECT_EQ(p.at(x, 20), dac_of(12)) << x;
    EXPECT_EQ(p.at(9, 20), 0);
    EXPECT_EQ(p.at(21, 20), 0);
}

TEST_F(Graphics, ExclusiveOrDrawingTwiceRestoresThePicture)
{
    setcolor(1);
    line(0, 0, 100, 50);
    setwritemode(XOR_PUT);
    setcolor(15);
    line(0, 50, 100, 0);   // crosses the blue line
    pc::Picture p = shown();
    EXPECT_EQ(p.at(0, 50), dac_of(15));
    // The same colour applied twice cancels out: 1 ^ 15 ^ 15 is 1 again.
    line(0, 50, 100, 0);
    setwritemode(COPY_PUT);
    p = shown();
    EXPECT_EQ(p.at(0, 50), 0);
    EXPECT_EQ(p.at(0, 0), dac_of(1));
    EXPECT_EQ(p.at(100, 50), dac_of(1));
}

TEST_F(Graphics, DottedLinesLeaveGapsAndSolidOnesDoNot)
{
    setcolor(15);
    setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
    line(0, 10, 31, 10);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    line(0, 12, 31, 12);
    const pc::Picture p = shown();
    int dotted = 0, solid = 0;
    for (int x = 0; x < 32; ++x) {
        dotted += p.at(x, 10) != 0;
        solid += p.at(x, 12) != 0;
    }
    EXPECT_EQ(solid, 32);
    // The line covers 32 pixels, two rounds of a 16-bit line pattern, and half of them are lit.
    EXPECT_EQ(dotted, 16);
}

TEST_F(Graphics, LinesAreClippedToTheScreen)
{
    setcolor(15);
    line(-100, 100, 700, 100);
    line(320, -5000, 320, 5000);
    line(-10, -10, -1, -1);  // wholly outside: nothing
    const pc::Picture p = shown();
    EXPECT_EQ(p.at(0, 100), dac_of(15));
    EXPECT_EQ(p.at(639, 100), dac_of(15));
    EXPECT_EQ(p.at(320, 0), dac_of(15));
    EXPECT_EQ(p.at(320, 349), dac_of(15));
    EXPECT_EQ(p.at(0, 0), 0);
}

TEST(GraphicsErrors, UnsupportedDriverAndModeAreReported)
{
    int driver = 7, mode = 0;
    initgraph(&driver, &mode, "");
    const int r = graphresult();
    EXPECT_EQ(r, grInvalidDriver);
    EXPECT_EQ(graphresult(), grOk) << "the result is cleared once read";
    driver = EGA;
    mode = 5;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grInvalidMode);
    EXPECT_STRNE(grapherrormsg(grInvalidDriver), grapherrormsg(grNotDetected));
}

TEST(Conio, GetchGivesTheScanCodeOfKeysWithoutACharacter)
{
    pc::Keyboard& k = pc::Machine::get().keyboard();
    k.clear();
    EXPECT_FALSE(kbhit());
    // The high byte is the scan code and the low byte the character. With no character, as here,
    // getch gives 0 first and the scan code on the next call, so one key takes two reads.
    k.push(0x4B00);
    k.push(0x1071);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 0);
    EXPECT_TRUE(kbhit()) << "the scan code is still waiting";
    EXPECT_EQ(getch(), 0x4B);
    EXPECT_EQ(getch(), 'q');
    EXPECT_FALSE(kbhit());
}

}  // namespace
