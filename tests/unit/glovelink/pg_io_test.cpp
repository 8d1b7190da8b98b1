// The glove box protocol on the emulated UART: the bytes each command puts
// on the line, reading packets, and what a garbled line does to a reader
// that re-synchronises as the programs do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "glovelink/aux_io.h"
#include "glovelink/pg_io.h"
#include "box_peer.h"
#include "pc/pc.h"
#include "pc/uart.h"
#include "portable.h"

namespace {

using serial_test::BoxPeer;
using serial_test::TestPeer;
using bytes = std::vector<uint8_t>;

// Each test attaches its own peer to COM1 before it opens the port. TearDown closes the driver
// before it takes the line away.
class PgTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        AuxExit();
        pc::com_port(0).connect(nullptr);
    }
};

// The first opening of a process, in a child of its own.
TEST(PgAuxinit, RemembersNothingBeforeTheFirstOpening)
{
    // A port or rate of -1 means the one from the last opening, and pg_setbaud needs that port
    // too. All three calls can be refused for lack of it only in a process that has opened nothing
    // yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT_CODE_IN_OWN_PROCESS(0,
        {
            const bool refused = pg_auxinit(-1, 19200, -1) == 0 && pg_auxinit(1, -1, -1) == 0 &&
                                 pg_setbaud(9600) == 0;
            std::_Exit(refused ? 0 : 1);
        });
}

TEST_F(PgTest, OnlyTheBoxsRatesOpenAndSetbaudReopensTheSamePort)
{
    TestPeer* peer = serial_test::attach_peer(0);
    ASSERT_EQ(AuxInit(1, 1200, -1), 1) << "the driver takes 1200";
    EXPECT_EQ(pg_auxinit(1, 1200, -1), 0) << "the box does not";
    EXPECT_EQ(pg_auxinit(1, 38400, -1), 0);
    EXPECT_EQ(pg_auxinit(3, 19200, -1), 0);
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    ASSERT_TRUE(serial_test::wait_until([&] { return peer->settings().bit_rate() == 19200; }));
    EXPECT_EQ(pg_setbaud(9600), 9600);
    ASSERT_TRUE(serial_test::wait_until([&] { return peer->settings().bit_rate() == 9600; }));
    EXPECT_EQ(pg_setbaud(1200), 0);
    // The refused 1200 must not have replaced the remembered 9600: if it had, this opening would
    // be refused as well.
    EXPECT_EQ(pg_auxinit(-1, -1, -1), 1) << "port 1 at 9600 remembered";
    EXPECT_TRUE(peer->sent().empty()) << "changing the rate sends nothing to the box";
}

TEST_F(PgTest, CommandsPutExactlyTheirBytesOnTheLine)
{
    struct Case {
        const char* what;
        void (*send)();
        bytes expected;
    };
    // datamode first sends the two bytes of cmdmode, then 'D', the mode as an ASCII digit and
    // 0x0A. For sendcmd a parameter of 0xFF means none, while 0 is a real byte that goes out on
    // the line. A request is a single byte with no 0x0A after it.
    const Case cases[] = {
        {"datamode 0", [] { pg_datamode(0); }, {0x1B, 0x0A, 0x44, 0x30, 0x0A}},
        {"datamode 3", [] { pg_datamode(3); }, {0x1B, 0x0A, 'D', '3', 0x0A}},
        {"cmdmode", [] { pg_cmdmode(); }, {0x1B, 0x0A}},
        {"request", [] { pg_request(); }, {'A'}},
        {"sendcmd without parameter", [] { pg_sendcmd('R', static_cast<char>(0xFF)); }, {'R', 0x0A}},
        {"sendcmd with parameter", [] { pg_sendcmd('R', '5'); }, {'R', '5', 0x0A}},
        {"sendcmd with parameter 0", [] { pg_sendcmd('R', 0); }, {'R', 0, 0x0A}},
    };
    TestPeer* peer = serial_test::attach_peer(0);
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    for (const Case& c : cases) {
        peer->clear_sent();
        c.send();
        ASSERT_TRUE(peer->wait_sent(c.expected.size())) << c.what;
        // wait_sent is satisfied once the expected count is there. At 19200 bit/s a byte of 10
        // bits takes about 0.52 ms, so 3 ms leaves room for five surplus bytes to show up in the
        // comparison.
        pc::delay_ms(3);
        EXPECT_EQ(peer->sent(), c.expected) << c.what;
    }
}

TEST_F(PgTest, ModeChangesThrowAwayWhatWasWaiting)
{
    TestPeer* peer = serial_test::attach_peer(0);
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    peer->send({1, 2, 3});
    // The bytes must be in the ring before the command runs; any that came in later would survive
    // its flush and fail the check.
    ASSERT_TRUE(serial_test::settle(peer, 0x3F8));
    pg_cmdmode();
    EXPECT_EQ(AuxIs(), 0);
    peer->send({4, 5});
    ASSERT_TRUE(serial_test::settle(peer, 0x3F8));
    pg_sendcmd('R', static_cast<char>(0xFF));
    EXPECT_EQ(AuxIs(), 0);
}

struct Sample {
    int8_t x = 0, y = 0, z = 0, r = 0, f = 0, k = 0;
    int16_t get() { return pg_getdata(&x, &y, &z, &r, &f, &k); }
};

TEST_F(PgTest, ReadsPacketsWithOneRequestOutstanding)
{
    BoxPeer box;
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    box.set_sample({10, -4, 3, 1, 0x00, 0xFF});
    pg_datamode(0);
    pg_request();
    Sample s;
    ASSERT_EQ(s.get(), 1);
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(s.y, -4);
    EXPECT_EQ(s.z, 3);
    EXPECT_EQ(s.r, 1);
    EXPECT_EQ(s.f, 0);
    EXPECT_EQ(s.k, -1);
    // The answer is built from the sample set when the request arrives, so this comes before
    // pg_request. The values cover both ends of the signed range and bytes with the top bit set:
    // 0xFF reads back as -1.
    box.set_sample({-128, 127, -1, 11, static_cast<int>(0xFF), 0x82});
    pg_request();
    ASSERT_EQ(s.get(), 1);
    EXPECT_EQ(s.x, -128);
    EXPECT_EQ(s.y, 127);
    EXPECT_EQ(s.z, -1);
    EXPECT_EQ(s.r, 11);
    EXPECT_EQ(s.f, -1);
    EXPECT_EQ(static_cast<uint8_t>(s.k), 0x82);
    // One request for each read: pg_getdata sends none of its own.
    EXPECT_EQ(box.requests(), 2);
}

TEST_F(PgTest, AMisalignedPacketFailsAndEmptiesTheRing)
{
    TestPeer* peer = serial_test::attach_peer(0);
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    // The stream begins with a data byte where the header should be, so the read fails at once and
    // the whole packet's worth behind it is thrown away too. 0xFC is -4 as a signed byte.
    peer->send({10, 0xFC, 3, 1, 0, 0xFF, 0xA0, 10, 0xFC});
    ASSERT_TRUE(serial_test::settle(peer, 0x3F8));
    Sample s;
    // 55 is neither the initial 0 nor the 10 on the line, so a stray store would show.
    s.x = 55;
    EXPECT_EQ(s.get(), 0);
    EXPECT_EQ(s.r, -1);
    EXPECT_EQ(s.x, 55) << "nothing stored from a packet without its header";
    EXPECT_EQ(AuxIs(), 0);
}

TEST_F(PgTest, APacketMissingABytesFailsAfterItsTimeOut)
{
    BoxPeer box;
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    box.set_sample({1, 2, 3, 4, 5, 6});
    pg_datamode(0);
    box.shorten_next(1);
    pg_request();
    Sample s;
    EXPECT_EQ(s.get(), 0);
    // The box did send 4 for r; the failed read marks it with -1. The other fields may already
    // hold new values, so a caller must go by the result and not by the fields.
    EXPECT_EQ(s.r, -1);
    EXPECT_EQ(s.x, 1) << "the bytes that came were stored";
    EXPECT_EQ(s.f, 5);
}

// A reader as the programs have it: on a failed read, back into data mode
// with a new request, up to five times.
bool read_glove(Sample* s, int* retries)
{
    *retries = 0;
    if (s->get()) return true;
    // The first read above uses the request already outstanding, so a clean line costs no retry.
    // Each retry sends exactly one new request, which keeps one answer on the way per read; after
    // six failed reads in all the reader gives up.
    while (*retries < 5) {
        ++*retries;
        pg_datamode(0);
        pg_request();
        if (s->get()) return true;
    }
    return false;
}

TEST_F(PgTest, NoiseBetweenPacketsCostsOneReadAndTheReaderFollowsAgain)
{
    BoxPeer box;
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    pg_datamode(0);
    box.set_sample({5, 5, 5, 2, 0, 0xFF});
    pg_request();
    Sample s;
    int retries = 0;
    ASSERT_TRUE(read_glove(&s, &retries));
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(s.x, 5);

    // The next answer comes with noise in front of it.
    box.set_sample({6, 6, 6, 3, 0x10, 0xFF});
    box.prefix_next({0x13, 0x37, 0x55});
    pg_request();
    // Noise and answer must both have arrived before the read. The read then fails on 0x13 and
    // empties the ring, good packet included, and the retry starts on a fresh answer. Bytes still
    // on the wire at that point could end up in front of it.
    ASSERT_TRUE(serial_test::wait_until([&] { return box.requests() == 2; }));
    ASSERT_TRUE(serial_test::settle(box.peer(), 0x3F8));
    ASSERT_TRUE(read_glove(&s, &retries));
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(s.x, 6);
    EXPECT_EQ(s.f, 0x10);
    EXPECT_EQ(AuxIs(), 0);

    box.set_sample({7, 7, 7, 4, 0x20, 0xFF});
    pg_request();
    ASSERT_TRUE(read_glove(&s, &retries));
    EXPECT_EQ(retries, 0) << "back to one request outstanding";
    EXPECT_EQ(s.x, 7);
}

TEST_F(PgTest, ABurstLargerThanTheRingFailsOnceAndTheReaderResynchronises)
{
    BoxPeer box;
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    // Opening the port programs the divisor, so this has to follow it. Divisor 1 is 115200 bit/s:
    // 12000 bytes take about one second instead of more than six at 19200.
    serial_test::set_divisor(0x3F8, 1);  // the test's box does not mind the rate; the burst comes fast
    std::vector<uint8_t> noise;
    // 12000 bytes are more than the 9999 the ring holds, so it is full when the reader starts.
    for (int i = 0; i < 12000; ++i) noise.push_back(static_cast<uint8_t>((i * 37) & 0x7F));
    box.peer()->send(noise);
    ASSERT_TRUE(serial_test::settle(box.peer(), 0x3F8, 10));
    box.set_sample({-7, 8, -9, 10, 0x3F, 0xFF});
    Sample s;
    int retries = 0;
    ASSERT_TRUE(read_glove(&s, &retries));
    // No request was outstanding, so the first read meets only noise. One retry is enough because
    // the ring is emptied as a whole; dropping a packet's length at a time would use up all five
    // retries long before the noise ended.
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(s.x, -7);
    EXPECT_EQ(s.z, -9);
    EXPECT_EQ(s.f, 0x3F);
    EXPECT_EQ(AuxIs(), 0);
}

}  // namespace
