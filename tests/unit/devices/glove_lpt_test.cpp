// The parallel-port glove reader on LPT1: the delay counts, the polls of the
// sampling routine against a data line that stays low, a line that serves
// given bytes, and the simulated Power Glove.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "demo/devices/glovedel.h"
#include "demo/devices/sgsppt.h"
#include "glovelink/deglitch.h"
#include "pc/lpt.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/pit.h"
#include "pc/power_glove.h"

namespace {

constexpr int writes_per_poll = 17;  // a latch pulse and seven clock pulses
constexpr int writes_per_mode_command = 3 + 9 + 1 + 7 * 8 * 3 + 1;

// The far end of the cable: records every value put on the data lines and
// serves queued bytes on the data line (0 when none is queued), loading one
// on each rising latch edge and shifting it on each rising clock edge.
class Cable : public pc::LptBackend {
public:
    void data(uint8_t v) override
    {
        const bool clock = v & 1, latch = v & 2, was_clock = lines_ & 1, was_latch = lines_ & 2;
        lines_ = v & 3;
        writes.push_back(v);
        if (!was_latch && latch) {
            shift_ = queue.empty() ? 0 : queue.front();
            if (!queue.empty()) queue.pop_front();
        } else if (!was_clock && clock && !latch) {
            shift_ = static_cast<uint8_t>(shift_ << 1);
        }
    }
    uint8_t status() override { return static_cast<uint8_t>(0xC7 | ((shift_ & 0x80) ? 0x10 : 0)); }

    // The bits the latch line carried at the falling clock edges of the
    // writes from `from` on.
    std::vector<int> latch_bits(size_t from) const
    {
        std::vector<int> bits;
        uint8_t before = from ? writes[from - 1] : 0;
        for (size_t i = from; i < writes.size(); ++i) {
            if ((before & 1) && !(writes[i] & 1)) bits.push_back((writes[i] >> 1) & 1);
            before = writes[i];
        }
        return bits;
    }

    std::vector<uint8_t> writes;
    std::deque<uint8_t> queue;

private:
    uint8_t lines_ = 0;
    uint8_t shift_ = 0;
};

class GloveReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto c = std::make_unique<Cable>();
        cable = c.get();
        pc::Machine::get().lpt1().attach(std::move(c));
        glove_bit_delay = 1;
        glove_byte_delay = 1;
        glove_892_delay = glove_2260_delay = glove_7212_delay = 1;
        glove_skip_ticks = 0;
        glove_bad_polls = 0;
        glove_rx_try = 10;
        glove_int_deglitch = 1;
        glove_int_data = {};
    }
    void TearDown() override { pc::Machine::get().lpt1().attach(nullptr); }

    // One tick of the timer interrupt, with interrupts off as there.
    static void tick()
    {
        pc::cli();
        glove_int_handler();
        pc::sti();
    }
    void queue_packet(std::initializer_list<uint8_t> eight)
    {
        cable->queue.push_back(0xA0);
        cable->queue.insert(cable->queue.end(), eight);
    }
    // What the reader's filters make of a raw sample, from the history they
    // have now.
    static GLOVE_DATA filtered(GLOVE_DATA raw)
    {
        GLOVE_FILTER f = glove_int_filter;
        deglitch_in(&f, &raw);
        dehyst_in(&f, &raw);
        return raw;
    }

    Cable* cable = nullptr;
};

TEST(GloveDelays, MicrosecondsToCountsAreLimitedToOneAndSixtyThousand)
{
    struct Case {
        float rate;
        uint16_t us, count;
    } cases[] = {{0.001f, 6, 1}, {10.0f, 10000, 60000}, {0.5f, 892, 446}, {1.0f, 120, 120}, {0.75f, 7212, 5409}};
    const float saved = glove_io_rate;
    for (const Case& c : cases) {
        glove_io_rate = c.rate;
        EXPECT_EQ(glove_us_to_count(c.us), c.count) << c.rate << " x " << c.us;
    }
    glove_io_rate = saved;
}

TEST_F(GloveReader, ALineThatStaysLowGetsTheModeCommandAgainAfter101Polls)
{
    for (int i = 0; i < 100; ++i) tick();
    EXPECT_EQ(cable->writes.size(), 100u * writes_per_poll);
    EXPECT_EQ(glove_bad_polls, 100);
    EXPECT_EQ(glove_skip_ticks, 0);

    tick();  // the 101st poll without a header
    EXPECT_EQ(glove_bad_polls, 0);
    EXPECT_EQ(glove_skip_ticks, 10);
    ASSERT_EQ(cable->writes.size(), 101u * writes_per_poll + writes_per_mode_command);
    // The last 56 bits on the latch line are the command, most significant first.
    const std::vector<int> bits = cable->latch_bits(101 * writes_per_poll);
    ASSERT_GE(bits.size(), 56u);
    std::vector<uint8_t> command;
    for (size_t i = bits.size() - 56; i < bits.size(); i += 8) {
        uint8_t b = 0;
        for (size_t j = 0; j < 8; ++j) b = static_cast<uint8_t>(b << 1 | bits[i + j]);
        command.push_back(b);
    }
    EXPECT_EQ(command, (std::vector<uint8_t>{0x05, 0xC1, 0x08, 0x00, 0x02, 0xFF, 0x01}));

    // Ten ticks skipped without touching the port, then polling again.
    const size_t after_command = cable->writes.size();
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(cable->writes.size(), after_command);
    tick();
    EXPECT_EQ(cable->writes.size(), after_command + writes_per_poll);
    EXPECT_EQ(glove_ready(), 0);
}

TEST_F(GloveReader, AHeaderAndEightBytesLandInOrder)
{
    // The serial stream's filters are reset meanwhile: the reader's are its own.
    GLOVE_DATA serial{};
    serial.x = 100;
    deglitch(&serial);
    dehyst(&serial);

    queue_packet({17, 0xF0, 3, 2, 0x5A, 0x66, 0x77, 0x08});
    cable->queue.push_back(0x2A);
    GLOVE_DATA raw{};
    raw.x = 17;
    raw.y = static_cast<int8_t>(0xF0);
    raw.z = 3;
    raw.rot = 2;
    raw.keys = 0x66;
    const GLOVE_DATA expect = filtered(raw);
    glove_rx_try = 5;

    tick();
    EXPECT_EQ(glove_int_data.x, expect.x);
    EXPECT_EQ(glove_int_data.y, expect.y);
    EXPECT_EQ(glove_int_data.z, expect.z);
    EXPECT_EQ(glove_int_data.rot, expect.rot);
    EXPECT_EQ(glove_int_data.fingers, 0x5A);
    EXPECT_EQ(glove_int_data.keys, 0x66);
    EXPECT_EQ(glove_int_data.gstat1, 0x77);
    EXPECT_EQ(glove_int_data.gstat2, 0x08);
    EXPECT_EQ(glove_int_data.rxflags, 0x3F);
    EXPECT_EQ(glove_int_data.nmissed, 1);
    EXPECT_EQ(glove_rx_try, 0);
    EXPECT_EQ(cable->writes.size(), 9u * writes_per_poll);
    EXPECT_EQ(glove_ready(), 1) << "no poll since the sample";

    // The first poll after a sample keeps what it found in rxflags; later
    // polls do not.
    tick();
    EXPECT_EQ(glove_int_data.rxflags, 0x2A);
    EXPECT_EQ(glove_rx_flags, 0x2A);
    EXPECT_EQ(glove_ready(), 2);
    tick();
    EXPECT_EQ(glove_int_data.rxflags, 0x2A);
    EXPECT_EQ(glove_rx_try, 2);
}

TEST_F(GloveReader, TwoSamplesBeforeOneReadCountTwoAndKeepTheSecond)
{
    glove_int_deglitch = 0;
    queue_packet({1, 2, 3, 4, 0x11, 0x21, 0x31, 0x41});
    queue_packet({5, 6, 7, 8, 0x12, 0x22, 0x32, 0x42});
    tick();
    tick();
    GLOVE_DATA g{};
    EXPECT_EQ(glove_read(&g), 2);
    EXPECT_EQ(g.fingers, 0x12);
    EXPECT_EQ(g.keys, 0x22);
    EXPECT_EQ(g.gstat1, 0x32);
    EXPECT_EQ(g.gstat2, 0x42);
    EXPECT_EQ(glove_ready(), 0);
    EXPECT_EQ(glove_read(&g), 0) << "nothing new since";
    EXPECT_EQ(g.keys, 0x22) << "the newest sample all the same";
}

// The reader against the simulated glove: nothing before its mode command,
// then one packet per 60th of a second and 0x3F between.
TEST(GloveReaderOnTheSimulatedGlove, WakesItAndReadsItsSamples)
{
    static uint64_t now = 5'000'000'000;
    pc::Machine::get().lpt1().attach(std::make_unique<pc::PowerGlove>(
        [] {
            pc::GloveBytes b;
            b.x = 20;
            b.y = -6;
            b.z = 4;
            b.rot = 3;
            b.fingers = 0x9C;
            b.keys = 0x85;
            return b;
        },
        [] { return now; }));
    glove_bit_delay = glove_byte_delay = 1;
    glove_892_delay = glove_2260_delay = glove_7212_delay = 1;
    glove_int_deglitch = 0;
    glove_skip_ticks = 0;
    glove_bad_polls = 0;
    auto tick = [] {
        pc::cli();
        glove_int_handler();
        pc::sti();
    };

    GLOVE_DATA g{};
    (void)glove_read(&g);
    glove_rx_try = 0;
    tick();
    EXPECT_EQ(glove_ready(), 0) << "no header before the mode command";
    EXPECT_EQ(glove_int_data.rxflags, 0);

    send_glove_mode();
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(glove_ready(), 0) << "ten ticks skipped";
    GLOVE_FILTER f = glove_int_filter;
    tick();
    ASSERT_EQ(glove_read(&g), 1);
    GLOVE_DATA expect{20, -6, 4, 3, static_cast<int8_t>(0x9C), static_cast<int8_t>(0x85), 0, 0, 0, 0};
    dehyst_in(&f, &expect);
    EXPECT_EQ(g.x, expect.x);
    EXPECT_EQ(g.y, expect.y);
    EXPECT_EQ(g.z, expect.z);
    EXPECT_EQ(g.rot, 3);
    EXPECT_EQ(g.fingers, static_cast<int8_t>(0x9C));
    EXPECT_EQ(g.keys, static_cast<int8_t>(0x85));

    tick();  // within the same 60th of a second
    EXPECT_EQ(glove_ready(), 0);
    EXPECT_EQ(glove_rx_flags, 0x3F);
    now += pc::PowerGlove::sample_ns;
    tick();
    EXPECT_EQ(glove_read(&g), 1);

    // Polled every 6500 counts for a second, it gives its 60 samples: the
    // glove samples on its own clock, whenever it is read.
    constexpr uint64_t tick_ns = 6500ull * 1'000'000'000 / pc::Pit::clock_hz;
    int samples = 0;
    for (uint64_t t = 0; t < 1'000'000'000; t += tick_ns) {
        now += tick_ns;
        tick();
        samples += glove_read(&g);
    }
    EXPECT_NEAR(samples, 60, 1);
    pc::Machine::get().lpt1().attach(nullptr);
}

}  // namespace
