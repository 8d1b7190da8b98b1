// Reading the glove from a box on COM1: the sample taken into the record,
// depth scaling after the filters, invalid samples and a garbled line.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "glovelink/aux_io.h"
#include "glovelink/box_peer.h"
#include "hand/bgi_hand.h"
#include "pc/uart.h"

namespace {

struct GloveRead : ::testing::Test {
    void SetUp() override
    {
        Glove_Deglitch = 0;
        ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
        pg_datamode(0);
        Glove_Init(&glove);
    }
    void TearDown() override
    {
        Glove_Deglitch = 0;
        AuxExit();
        pc::com_port(0).connect(nullptr);
    }
    serial_test::BoxPeer box;
    GLOVE_DATA glove;
};

TEST_F(GloveRead, TakesTheSampleKeepsTheRestAndAsksForTheNext)
{
    box.set_sample({10, -20, 30, 4, 0x3F, 0xFF});
    pg_request();
    glove.gstat1 = 3;
    glove.gstat2 = 7;
    glove.nmissed = 9;
    Glove_Read(&glove);
    EXPECT_EQ(glove.x, 10);
    EXPECT_EQ(glove.y, -20);
    EXPECT_EQ(glove.z, 90) << "depth times 3";
    EXPECT_EQ(glove.rot, 4);
    EXPECT_EQ(glove.fingers, 0x3F);
    EXPECT_EQ(glove.keys, -1);
    EXPECT_EQ(glove.gstat1, 3);
    EXPECT_EQ(glove.gstat2, 7);
    EXPECT_EQ(glove.nmissed, 9);
    EXPECT_TRUE(serial_test::wait_until([&] { return box.requests() == 2; })) << "the next sample is asked for at once";
}

TEST_F(GloveRead, SampleWithRollFFIsIgnored)
{
    box.set_sample({10, 10, 10, 0xFF, 0x3F, 0xFF});
    pg_request();
    glove.x = 5;
    Glove_Read(&glove);
    EXPECT_EQ(glove.x, 5);
    EXPECT_EQ(glove.z, 0);
    EXPECT_EQ(glove.rot, 0);
    EXPECT_EQ(glove.fingers, 0);
    EXPECT_TRUE(serial_test::wait_until([&] { return box.requests() == 2; }));
}

TEST_F(GloveRead, GarbledAnswerIsFollowedByAFreshStart)
{
    box.set_sample({-7, 8, -9, 2, 0x15, 0xFF});
    box.prefix_next({0x13, 0x37, 0x55});
    pg_request();
    // The noise and the packet behind it are all in before the read.
    ASSERT_TRUE(serial_test::wait_until([&] { return box.requests() == 1; }));
    ASSERT_TRUE(serial_test::settle(box.peer(), 0x3F8));
    Glove_Read(&glove);
    EXPECT_EQ(glove.x, -7);
    EXPECT_EQ(glove.y, 8);
    EXPECT_EQ(glove.z, -27);
    EXPECT_EQ(glove.rot, 2);
    EXPECT_GE(box.requests(), 2) << "data mode again and another request";
    const std::vector<uint8_t> sent = box.peer()->sent();
    const std::vector<uint8_t> resync = {0x1B, 0x0A, 'D', '0', 0x0A, 'A', 0x1B, 0x0A, 'D', '0', 0x0A, 'A'};
    EXPECT_TRUE(std::search(sent.begin(), sent.end(), resync.begin(), resync.end()) != sent.end())
        << "the first request was followed by data mode 0 and a new request";
}

TEST_F(GloveRead, GarbledAnswerStillArrivingIsLetInBeforeTheFreshStart)
{
    box.set_sample({-7, 8, -9, 2, 0x15, 0xFF});
    box.prefix_next({0x13, 0x37, 0x55});
    pg_request();
    // Read at once: the rest of the garbled answer is still on the wire when
    // the first read gives up.
    Glove_Read(&glove);
    EXPECT_EQ(glove.x, -7);
    EXPECT_EQ(glove.y, 8);
    EXPECT_EQ(glove.rot, 2);
}

TEST_F(GloveRead, FiltersComeBeforeTheDepthScaling)
{
    // Keys 0 restarts both filters: deglitch holds the jump of x and y from
    // 0 and the new roll, dehyst trails z 5 by one from 0; then times 3.
    Glove_Deglitch = 1;
    box.set_sample({10, 10, 5, 4, 0, 0});
    pg_request();
    Glove_Read(&glove);
    EXPECT_EQ(glove.x, 0);
    EXPECT_EQ(glove.y, 0);
    EXPECT_EQ(glove.rot, 0);
    EXPECT_EQ(glove.z, 12);
    // Filters off: the sample as sent.
    Glove_Deglitch = 0;
    Glove_Read(&glove);
    EXPECT_EQ(glove.x, 10);
    EXPECT_EQ(glove.z, 15);
    EXPECT_EQ(glove.rot, 4);
}

}  // namespace
