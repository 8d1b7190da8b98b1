// The glove box firmware on the simulated board: the box protocol on its
// UART, and its side of the glove's lines, all in the board's own time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board.h"
#include "pc/host/serial_box.h"

namespace {

constexpr uint64_t ms = 1'000'000;

pc::GloveBytes glove(int x, int y, int z, int rot, int fingers, int keys)
{
    pc::GloveBytes g;
    g.x = static_cast<int8_t>(x);
    g.y = static_cast<int8_t>(y);
    g.z = static_cast<int8_t>(z);
    g.rot = static_cast<uint8_t>(rot);
    g.fingers = static_cast<uint8_t>(fingers);
    g.keys = static_cast<uint8_t>(keys);
    return g;
}

std::vector<uint8_t> packet(const pc::GloveBytes& g)
{
    const auto p = pc::box_packet({g.x, g.y, g.z, g.rot, g.fingers, g.keys});
    return {p.begin(), p.end()};
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

const std::string data_mode = "\x1b\nD0\n";

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        board_ = board::Board::load(DESKVR_BOX_ELF, [this] { ++samples_; return glove_; }, &error);
        ASSERT_TRUE(board_) << error;
        board_->on_byte([this](uint8_t b, uint64_t t) {
            received_.push_back(b);
            ends_.push_back(t);
        });
    }

    // Sends `s`, lets the board run `ns` and returns what came back.
    std::vector<uint8_t> exchange(const std::string& s, uint64_t ns = 50 * ms)
    {
        received_.clear();
        ends_.clear();
        if (!s.empty()) board_->send(bytes(s));
        std::string error;
        EXPECT_TRUE(board_->run_for(ns, &error)) << error;
        return received_;
    }

    // Power-up, glove woken and read at least once, box in data mode.
    void ready()
    {
        exchange("", 100 * ms);
        ASSERT_TRUE(board_->glove_high_resolution());
        exchange(data_mode);
    }

    pc::GloveBytes glove_ = glove(10, -4, 3, 1, 0xC3, 0x82);
    int samples_ = 0;
    std::unique_ptr<board::Board> board_;
    std::vector<uint8_t> received_;
    std::vector<uint64_t> ends_;
};

TEST_F(BoardTest, EachRequestGetsOnePacketOfTheNewestSample)
{
    ready();
    const pc::GloveBytes samples[] = {glove(10, -4, 3, 1, 0xC3, 0x82), glove(-128, 127, 0, 11, 0x3F, 0x00),
                                      glove(0, 0, -1, 0, 0x00, 0xFF)};
    for (const auto& g : samples) {
        glove_ = g;
        exchange("", 40 * ms);  // the glove takes a new sample every 1/60 s
        EXPECT_EQ(exchange("A"), packet(g));
    }
    // Three requests at once: three whole packets, back to back.
    const std::vector<uint8_t> one = packet(samples[2]);
    std::vector<uint8_t> three;
    for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
    EXPECT_EQ(exchange("AAA"), three);
}

// What each box does with a command line or stray bytes, as requests
// answered: the firmware and the simulated box must agree.
TEST_F(BoardTest, CommandsAndGarbageAsTheSimulatedBoxTakesThem)
{
    struct Case {
        const char* what;
        std::string bytes;
        size_t packets;
    };
    const Case cases[] = {
        {"power-up is command mode: A is no request", "A", 0},
        {"the host's data-mode sequence", data_mode + "AA", 2},
        {"ESC LF leaves data mode", data_mode + "\x1b\nA", 0},
        {"ESC alone does not", data_mode + "\x1b" "A", 1},
        {"another data mode is an unknown command", "D3\nA", 0},
        {"and leaves the box in command mode", "D3\nD0\nA", 1},
        {"an unknown command is ignored", "C5\nA", 0},
        {"a longer line is not D0", "XD0\nA", 0},
        {"an overlong line is thrown away whole", std::string(40, 'D') + "0\nA", 0},
        {"a command after an overlong line works", std::string(40, 'x') + "\nD0\nA", 1},
        {"garbage in data mode is ignored", data_mode + std::string("\x00\xff" "a\r\nD0\nB", 9) + "A", 1},
        {"a lone LF in command mode is an empty line", "\n\nD0\nA", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        exchange("", 100 * ms);
        const auto got = exchange(c.bytes, 100 * ms);
        EXPECT_EQ(got.size(), c.packets * 7);
        for (size_t i = 0; i < got.size(); i += 7) EXPECT_EQ(got[i], pc::box_packet_header);
        pc::BoxProtocol sim;
        size_t asked = 0;
        for (char ch : c.bytes) asked += sim.feed(static_cast<uint8_t>(ch)) ? 1 : 0;
        EXPECT_EQ(asked, c.packets) << "the simulated box";
    }
}

TEST_F(BoardTest, LeavingDataModeDropsRequestsNotYetAnswered)
{
    ready();
    // Five requests, then ESC LF while the first packet is on the wire: that
    // packet ends, the other four are dropped.
    EXPECT_EQ(exchange("AAAAA\x1b\n"), packet(glove_));
    EXPECT_TRUE(exchange("A").empty());
}

TEST_F(BoardTest, ARequestDuringAGloveReadIsAnsweredAtOnceWithAWholeSample)
{
    const pc::GloveBytes a = glove(1, 2, 3, 4, 5, 6), b = glove(-1, -2, -3, 7, 0x3F, 0x82);
    // The glove alternates between two samples that differ in every byte; a
    // request is sent the moment the glove latches a new sample's header.
    glove_ = a;
    int sent = 0;
    uint64_t asked_at = 0;
    board_ = nullptr;
    samples_ = 0;
    std::string error;
    board_ = board::Board::load(
        DESKVR_BOX_ELF,
        [&] {
            const pc::GloveBytes g = (samples_++ % 2) ? b : a;
            if (samples_ > 4 && sent < 20) {
                ++sent;
                asked_at = board_->now_ns();
                board_->send('A');
            }
            return g;
        },
        &error);
    ASSERT_TRUE(board_) << error;
    std::vector<uint64_t> answer_delay;
    std::vector<uint8_t> got;
    board_->on_byte([&](uint8_t v, uint64_t t) {
        if (got.size() % 7 == 0) answer_delay.push_back(t - asked_at);
        got.push_back(v);
    });
    board_->send(bytes(data_mode));
    ASSERT_TRUE(board_->run_for(800 * ms, &error)) << error;
    ASSERT_EQ(sent, 20);
    ASSERT_EQ(got.size(), 20u * 7);
    for (size_t i = 0; i < got.size(); i += 7) {
        const std::vector<uint8_t> p(got.begin() + static_cast<long>(i), got.begin() + static_cast<long>(i) + 7);
        EXPECT_TRUE(p == packet(a) || p == packet(b)) << "packet " << i / 7 << ": " << ::testing::PrintToString(p);
    }
    // The header follows the request's own byte without waiting for the
    // glove's packet (nine bytes, over 2 ms) to be read.
    for (uint64_t d : answer_delay) EXPECT_LT(d, 2 * board::Board::byte_ns + ms / 2);
}

// A glove that is unplugged or stops answering: the box goes on answering
// every request with the last sample and no key held, and wakes a glove
// plugged in again.
TEST_F(BoardTest, AGloveThatStopsAnsweringNeverStopsTheBox)
{
    for (board::GloveLine line : {board::GloveLine::unplugged, board::GloveLine::stuck_low}) {
        SCOPED_TRACE(line == board::GloveLine::unplugged ? "unplugged" : "data line stuck low");
        SetUp();
        ready();
        const pc::GloveBytes last = glove_;
        board_->set_glove_line(line);
        glove_ = glove(20, 20, 20, 2, 0, 3);
        // At once, the last sample still holds its key; after 0.1 s without a
        // packet the key is let go.
        EXPECT_EQ(exchange("A", 20 * ms), packet(last));
        exchange("", 200 * ms);
        pc::GloveBytes released = last;
        released.keys = 0xFF;
        for (int i = 0; i < 20; ++i) ASSERT_EQ(exchange("A", 100 * ms), packet(released)) << "request " << i;
        // Plugged in again: asleep until the box's next wake-up call, then read.
        board_->set_glove_line(board::GloveLine::glove);
        EXPECT_FALSE(board_->glove_high_resolution());
        exchange("", 300 * ms);
        EXPECT_TRUE(board_->glove_high_resolution());
        EXPECT_EQ(exchange("A"), packet(glove_));
    }
}

TEST_F(BoardTest, WithoutAGloveFromPowerUpPacketsAreCentredWithNoKey)
{
    board_->set_glove_line(board::GloveLine::unplugged);
    exchange("", 500 * ms);
    EXPECT_EQ(samples_, 0);
    EXPECT_EQ(exchange(data_mode + "A"), packet(glove(0, 0, 0, 0, 0, 0xFF)));
}

// The glove's lines keep the reader's timing: every level at least a bit
// time (6 us), at least the byte gap (120 us) between the bytes of a packet.
TEST_F(BoardTest, TheGlovesLinesKeepTheirTiming)
{
    board_->record_lines(true);
    exchange("", 200 * ms);
    ASSERT_TRUE(board_->glove_high_resolution());
    ASSERT_GT(samples_, 5);
    const auto& e = board_->lines();
    ASSERT_GT(e.size(), 1000u);
    uint64_t shortest = UINT64_MAX;
    for (size_t i = 1; i < e.size(); ++i) shortest = std::min(shortest, e[i].t_ns - e[i - 1].t_ns);
    EXPECT_GE(shortest, 6000u);
    // A byte read is a latch pulse and 7 clock pulses; from the end of one
    // byte's last clock pulse to the next latch pulse lies the byte gap.
    uint64_t shortest_gap = UINT64_MAX;
    uint64_t last_bit = 0;
    int clocks = 0;
    for (size_t i = 1; i < e.size(); ++i) {
        if (e[i].t_ns < 40 * ms) continue;  // the wake-up and mode command
        const bool latch_rise = (e[i].lines & 2) && !(e[i - 1].lines & 2);
        const bool clock_rise = (e[i].lines & 1) && !(e[i - 1].lines & 1) && !(e[i].lines & 2);
        if (latch_rise) {
            if (clocks == 7 && e[i].t_ns - last_bit < 5 * ms) shortest_gap = std::min(shortest_gap, e[i].t_ns - last_bit);
            clocks = 0;
        } else if (clock_rise && ++clocks == 7) {
            last_bit = e[i].t_ns;
        }
    }
    EXPECT_GE(shortest_gap, 120'000u);
}

TEST(BoardLoad, AMissingOrBadFileIsAClearError)
{
    std::string error;
    EXPECT_FALSE(board::Board::load("/nonexistent/box.elf", [] { return pc::GloveBytes{}; }, &error));
    EXPECT_NE(error.find("/nonexistent/box.elf"), std::string::npos) << error;
    const std::string not_elf = DESKVR_SOURCE_DIR "/README.md";
    EXPECT_FALSE(board::Board::load(not_elf, [] { return pc::GloveBytes{}; }, &error));
    EXPECT_NE(error.find("not a firmware ELF file"), std::string::npos) << error;
}

}  // namespace
