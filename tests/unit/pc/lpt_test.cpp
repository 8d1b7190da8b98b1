// LPT1 and the simulated Power Glove, driven bit by bit through the ports.
#include <gtest/gtest.h>

#include "pc/linux/lpt_ppdev.h"
#include "pc/machine.h"
#include "tests/lpt_glove.h"
#include "pc/pc.h"
#include "pc/power_glove.h"

namespace {

// The glove's only clock in these tests. It moves only when a test changes it, so whether a sample
// is due does not depend on how fast the test runs.
uint64_t fake_now = 0;

struct PowerGloveTest : ::testing::Test {
    void SetUp() override
    {
        fake_now = 1'000'000'000;
        auto glove = std::make_unique<pc::PowerGlove>(
            [] {
                pc::GloveBytes b;
                b.x = 10;
                b.y = -4;
                b.z = 3;
                b.rot = 1;
                b.fingers = 0x55;
                b.keys = 0x82;
                return b;
            },
            [] { return fake_now; });
        // Must be taken before the move, which leaves the local pointer empty. The port owns the
        // glove from then on, and TearDown detaches it.
        glove_ = glove.get();
        pc::Machine::get().lpt1().attach(std::move(glove));
    }
    void TearDown() override { pc::Machine::get().lpt1().attach(nullptr); }

    static void out(uint8_t v) { pc::out8(0x378, v); }

    static uint8_t read_byte() { return test_lpt_glove::read_byte(); }

    // Sends the highest bit first. Bit 1 of the port carries the value while bit 0 goes high, low,
    // high as the clock: a one is 3, 2, 3 and a zero is 1, 0, 1.
    static void send_byte(uint8_t v)
    {
        for (int i = 7; i >= 0; --i) {
            if (v & (1 << i)) { out(3); out(2); out(3); }
            else { out(1); out(0); out(1); }
        }
    }

    static void wake_and_send_mode()
    {
        out(1); out(3); out(1);
        for (uint8_t v : {0, 1, 0, 1, 0, 1, 0, 1, 1}) out(v);
        out(3);
        for (uint8_t b : {0x05, 0xC1, 0x08, 0x00, 0x02, 0xFF, 0x01}) send_byte(b);
    }

    pc::PowerGlove* glove_ = nullptr;
};

TEST_F(PowerGloveTest, NoHeaderBeforeTheModeCommand)
{
    for (int i = 0; i < 20; ++i) EXPECT_NE(read_byte(), 0xA0);
    EXPECT_FALSE(glove_->high_resolution());
}

TEST_F(PowerGloveTest, PacketsInOrderAfterTheModeCommandAndNotReadyBetween)
{
    wake_and_send_mode();
    EXPECT_TRUE(glove_->high_resolution());
    EXPECT_EQ(read_byte(), 0xA0);
    // The values come from the fixture's sample in the order x, y, z, rot, fingers, keys. The y of
    // -4 arrives as 0xFC, its two's complement byte.
    const uint8_t expected[] = {10, 0xFC, 3, 1, 0x55, 0x82};
    for (uint8_t e : expected) EXPECT_EQ(read_byte(), e);
    read_byte();
    read_byte();  // gstat1, gstat2
    EXPECT_EQ(read_byte(), pc::PowerGlove::not_ready) << "the next sample is not due yet";
    fake_now += pc::PowerGlove::sample_ns;
    EXPECT_EQ(read_byte(), 0xA0);
}

TEST(Lpt, NothingAttachedKeepsTheDataLineLow)
{
    pc::Machine::get().lpt1().attach(nullptr);
    // Runs twice through the four states of the two low data lines, the ones the glove's protocol
    // drives.
    for (int i = 0; i < 8; ++i) {
        pc::out8(0x378, static_cast<uint8_t>(i & 3));
        EXPECT_EQ(pc::in8(0x379) & 0x10, 0);
    }
    pc::out8(0x378, 0x5A);
    EXPECT_EQ(pc::in8(0x378), 0x5A) << "the data register reads back";
}

TEST(Lpt, AMissingPpdevDeviceIsRefusedWithAReason)
{
    std::string error;
    EXPECT_EQ(pc::open_ppdev("/dev/nonexistent-parport", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
