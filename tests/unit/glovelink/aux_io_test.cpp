// The UART driver on the emulated UART and PIC, with the test at the far end
// of the line.
#include <gtest/gtest.h>

#include <vector>

#include "glovelink/aux_io.h"
#include "pc/pc.h"
#include "pc/uart.h"
#include "pc_serial/test_peer.h"

namespace {

using serial_test::TestPeer;

// Two handlers that differ, so that no optimizer folds them into one (a
// wasm build's would, and their addresses would compare equal).
volatile int sentinel_last = 0;
void sentinel_0b() { sentinel_last = 0x0B; }
void sentinel_0c() { sentinel_last = 0x0C; }

class AuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AuxExit();  // a driver another test left open
        peer1 = serial_test::attach_peer(0);
        peer2 = serial_test::attach_peer(1);
        pc::set_vector(0x0B, sentinel_0b);
        pc::set_vector(0x0C, sentinel_0c);
    }
    void TearDown() override
    {
        AuxExit();
        pc::com_port(0).connect(nullptr);
        pc::com_port(1).connect(nullptr);
    }
    // The divisor programmed at a port, read back through the latch.
    static uint16_t divisor(uint16_t base)
    {
        const uint8_t lcr = pc::in8(base + 3);
        pc::out8(base + 3, static_cast<uint8_t>(lcr | 0x80));
        const uint16_t d = static_cast<uint16_t>(pc::in8(base) | pc::in8(base + 1) << 8);
        pc::out8(base + 3, lcr);
        return d;
    }
    TestPeer* peer1 = nullptr;
    TestPeer* peer2 = nullptr;
};

TEST_F(AuxTest, RefusesBadPortsAndRatesAndHooksNothing)
{
    struct Case {
        int16_t port;
        int32_t rate;
    };
    for (const Case c : {Case{0, 19200}, Case{3, 19200}, Case{-1, 19200}, Case{1, 38400}, Case{1, 115200},
                         Case{2, 1000}}) {
        EXPECT_EQ(AuxInit(c.port, c.rate, -1), 0) << c.port << " " << c.rate;
        EXPECT_EQ(pc::get_vector(0x0C), sentinel_0c) << c.port << " " << c.rate;
        EXPECT_EQ(pc::get_vector(0x0B), sentinel_0b) << c.port << " " << c.rate;
        EXPECT_EQ(pc::in8(0x21) & 0x18, 0x18) << "IRQ 3 and 4 stay masked";
    }
}

TEST_F(AuxTest, OpensCom2At9600)
{
    ASSERT_EQ(AuxInit(2, 9600, -1), 1);
    // 115200 / 9600 = 12.
    EXPECT_EQ(divisor(0x2F8), 12);
    EXPECT_EQ(pc::in8(0x2F8 + 3), 0x03);
    EXPECT_EQ(pc::in8(0x2F8 + 1), 0x01);
    // DTR (1), RTS (2) and OUT2 (8); on a PC, OUT2 lets the UART's interrupt through to the PIC.
    EXPECT_EQ(pc::in8(0x2F8 + 4), 0x0B);
    EXPECT_NE(pc::get_vector(0x0B), sentinel_0b);
    EXPECT_EQ(pc::get_vector(0x0C), sentinel_0c);
    // Both IRQ 3 and IRQ 4 are unmasked, though only COM2 is open and only its vector has changed.
    EXPECT_EQ(pc::in8(0x21) & 0x18, 0);
    ASSERT_TRUE(serial_test::wait_until([&] { return peer2->settings().dtr; }));
    EXPECT_EQ(peer2->settings().bit_rate(), 9600u);
    EXPECT_TRUE(peer2->settings().rts);

    // Bytes both ways on COM2.
    EXPECT_EQ(AuxOut('x'), 1);
    ASSERT_TRUE(peer2->wait_sent(1));
    EXPECT_EQ(peer2->sent()[0], 'x');
    peer2->send({'y'});
    char c = 0;
    EXPECT_EQ(AuxIn(&c), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(peer1->sent().empty());

    AuxExit();
    EXPECT_EQ(pc::get_vector(0x0B), sentinel_0b);
    EXPECT_EQ(pc::in8(0x21) & 0x18, 0x18);
}

TEST_F(AuxTest, ASecondOpeningRestoresTheOldVectorFirstAndEmptiesTheRing)
{
    ASSERT_EQ(AuxInit(1, 19200, -1), 1);
    const pc::Handler handler = pc::get_vector(0x0C);
    ASSERT_NE(handler, sentinel_0c);
    peer1->send({1, 2, 3});
    ASSERT_TRUE(serial_test::settle(peer1, 0x3F8));
    // Three bytes are waiting, yet the result is 1: a yes or no, not a count.
    EXPECT_EQ(AuxIs(), 1);
    // Opened again without AuxExit. Saving the current vector before restoring the old one would
    // save the driver's own handler, and the later AuxExit would then leave it installed.
    ASSERT_EQ(AuxInit(1, 19200, -1), 1);
    EXPECT_EQ(AuxIs(), 0);
    EXPECT_EQ(pc::get_vector(0x0C), handler);
    peer1->send({4});
    char c = 0;
    EXPECT_EQ(AuxIn(&c), 1);
    EXPECT_EQ(c, 4);
    AuxExit();
    EXPECT_EQ(pc::get_vector(0x0C), sentinel_0c) << "the vector saved is the one from before, not our own";
    // A failed opening after a good one closes the line first.
    ASSERT_EQ(AuxInit(1, 19200, -1), 1);
    EXPECT_EQ(AuxInit(1, 38400, -1), 0);
    EXPECT_EQ(pc::get_vector(0x0C), sentinel_0c);
    EXPECT_EQ(pc::in8(0x21) & 0x18, 0x18);
}

TEST_F(AuxTest, InTimesOutAfterAboutASecondLeavingTheByte)
{
    ASSERT_EQ(AuxInit(1, 19200, -1), 1);
    EXPECT_EQ(AuxIs(), 0);
    char c = 'Q';
    EXPECT_EQ(AuxIn(&c), 0);
    // The preset 'Q' shows that a timeout writes nothing through the pointer.
    EXPECT_EQ(c, 'Q');
    EXPECT_EQ(AuxFree(), 1);
    EXPECT_EQ(AuxIs(), 0);
}

TEST_F(AuxTest, OutTimesOutWhileTheTransmitterIsBusy)
{
    ASSERT_EQ(AuxInit(1, 19200, -1), 1);
    serial_test::set_divisor(0x3F8, 0);  // 65536: 1.76 bit/s, a byte takes over five seconds
    EXPECT_EQ(AuxOut('1'), 1);           // into the shift register
    EXPECT_EQ(AuxOut('2'), 1);           // into the holding register
    EXPECT_EQ(AuxOut('3'), 0) << "the holding register stays full";
    // Even the first byte needs about 5.7 s for its 10 bits, so this holds only while AuxOut gives
    // up sooner than that.
    EXPECT_TRUE(peer1->sent().empty());
}

// Bytes numbered so that a lost, doubled or reordered one shows.
uint8_t pattern(int i) { return static_cast<uint8_t>(i * 7 + i / 256); }

// The driver puts back the vector it found once: a second exit, or an open
// that fails after an exit, leaves whatever was installed since.
TEST_F(AuxTest, ASecondExitLeavesTheVectorAlone)
{
    ASSERT_EQ(AuxInit(1, 19200, -1), 1);
    EXPECT_NE(pc::get_vector(0x0C), sentinel_0c);
    AuxExit();
    EXPECT_EQ(pc::get_vector(0x0C), sentinel_0c);
    pc::set_vector(0x0C, sentinel_0b);
    AuxExit();
    EXPECT_EQ(pc::get_vector(0x0C), sentinel_0b);
    EXPECT_EQ(AuxInit(3, 19200, -1), 0);
    EXPECT_EQ(pc::get_vector(0x0C), sentinel_0b);
}

TEST_F(AuxTest, RingWrapsAfterItsLastSlotDeliveringEveryByteOnceInOrder)
{
    ASSERT_EQ(AuxInit(1, 19200, -1), 1);
    // Set directly because AuxInit refuses 115200. At 10 bits a byte the run takes about 0.9 s on
    // the wire, against 5.2 s at 19200.
    serial_test::set_divisor(0x3F8, 1);  // a fast wire: the test sends 10,001 bytes
    constexpr int total = 10001;
    // Each chunk is read completely before the next is sent, so the ring wraps without ever
    // filling.
    constexpr int chunk = 500;
    std::vector<uint8_t> got;
    for (int start = 0; start < total; start += chunk) {
        std::vector<uint8_t> bytes;
        for (int i = start; i < std::min(total, start + chunk); ++i) bytes.push_back(pattern(i));
        peer1->send(bytes);
        for (size_t i = 0; i < bytes.size(); ++i) {
            char c;
            ASSERT_EQ(AuxIn(&c), 1) << "byte " << got.size();
            got.push_back(static_cast<uint8_t>(c));
        }
    }
    EXPECT_EQ(AuxIs(), 0);
    ASSERT_EQ(got.size(), static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) ASSERT_EQ(got[i], pattern(i)) << "byte " << i;
}

TEST_F(AuxTest, AFullRingKeepsItsBytesAndDropsTheRest)
{
    ASSERT_EQ(AuxInit(1, 19200, -1), 1);
    serial_test::set_divisor(0x3F8, 1);
    std::vector<uint8_t> burst;
    for (int i = 0; i < 10050; ++i) burst.push_back(pattern(i));
    peer1->send(burst);
    // Nothing is read until the burst is over, so the ring has to overflow.
    ASSERT_TRUE(serial_test::settle(peer1, 0x3F8, 10));
    std::vector<uint8_t> got;
    while (AuxIs()) {
        char c;
        ASSERT_EQ(AuxIn(&c), 1);
        got.push_back(static_cast<uint8_t>(c));
    }
    ASSERT_EQ(got.size(), 9999u) << "a full ring must not read as empty";
    // The oldest bytes survive: of 10,050 sent, the last 51 are dropped and overwrite nothing.
    for (int i = 0; i < 9999; ++i) ASSERT_EQ(got[i], pattern(i)) << "byte " << i;
}

}  // namespace
