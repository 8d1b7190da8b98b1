// The glove box's protocol, its packets, and what a wire does to bytes when
// its two ends disagree about rate or format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/serial_box.h"

namespace {

int requests(pc::BoxProtocol& box, const std::string& bytes)
{
    int n = 0;
    for (char c : bytes) n += box.feed(static_cast<uint8_t>(c)) ? 1 : 0;
    return n;
}

TEST(BoxProtocol, ModesAndRequests)
{
    struct Case {
        const char* what;
        std::string bytes;
        int requests;
        int mode;
    };
    const Case cases[] = {
        {"power-up is command mode: A is no request", "A", 0, -1},
        {"D0 enters data mode 0, which answers each A", "D0\nAAA", 3, 0},
        {"the host's data-mode sequence", "\x1b\nD0\nA", 1, 0},
        {"ESC LF leaves data mode", "D0\n\x1b\nA", 0, -1},
        {"ESC alone does not", "D0\n\x1b" "A", 1, 0},
        {"another data mode is an unknown command", "D3\nA", 0, -1},
        {"after which the box is still in command mode", "D3\nD0\nA", 1, 0},
        {"a D that is not followed by a digit", "DX\nA", 0, -1},
        {"a longer line is not D0", "XD0\nA", 0, -1},
        {"an overlong line is thrown away whole", std::string(40, 'D') + "0\nA", 0, -1},
        {"a generic command is ignored", "C5\nA", 0, -1},
        {"a command after an overlong line works", std::string(40, 'x') + "\nD0\nA", 1, 0},
    };
    for (const Case& c : cases) {
        pc::BoxProtocol box;
        EXPECT_EQ(requests(box, c.bytes), c.requests) << c.what;
        EXPECT_EQ(box.mode(), c.mode) << c.what;
    }
}

TEST(BoxProtocol, PacketLayout)
{
    const pc::GloveSample g{10, -4, 3, 1, 0xC3, 0x82};
    const auto p = pc::box_packet(g);
    EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.end()), (std::vector<uint8_t>{0xA0, 10, 0xFC, 3, 1, 0xC3, 0x82}));
}

TEST(BoxGlove, ASilentGloveKeepsItsLastSampleAndLetsGoOfItsKey)
{
    constexpr uint64_t ms = 1'000'000;
    const pc::GloveSample none{0, 0, 0, 0, 0, 0xFF}, g{10, -4, 3, 1, 0xC3, 0x82}, h{-7, 8, -9, 11, 0x3F, 0x05};
    auto same = [](const pc::GloveSample& a, const pc::GloveSample& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.rot == b.rot && a.fingers == b.fingers && a.keys == b.keys;
    };
    pc::BoxGlove box;
    EXPECT_TRUE(same(box.answer(0), none)) << "before the glove's first sample";
    EXPECT_TRUE(same(box.answer(5000 * ms), none));
    box.heard(g, 6000 * ms);
    EXPECT_TRUE(same(box.answer(6000 * ms), g));
    EXPECT_TRUE(same(box.answer(6100 * ms), g)) << "silent for just the limit";
    pc::GloveSample released = g;
    released.keys = 0xFF;
    EXPECT_TRUE(same(box.answer(6101 * ms), released));
    EXPECT_TRUE(same(box.answer(60000 * ms), released));
    box.heard(h, 60001 * ms);
    EXPECT_TRUE(same(box.answer(60001 * ms), h)) << "the glove answers again";
}

pc::LineSettings line(uint16_t divisor, uint8_t lcr)
{
    pc::LineSettings s;
    s.divisor = divisor;
    s.lcr = lcr;
    return s;
}

// Both ends agreeing pass every byte, on the byte path and on the wire
// simulated bit by bit alike: every frame format (data bits, stop bits,
// parity, its kind) at several rates, and ends that differ only in the
// modem lines or the break bit.
TEST(Reframe, BothEndsAgreeingPassEveryByte)
{
    std::vector<uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    for (const uint16_t divisor : {6, 1, 1047, 12, 0}) {
        for (uint8_t format = 0; format < 0x40; ++format) {
            const pc::LineSettings s = line(divisor, format);
            pc::LineSettings other = s;
            other.dtr = other.rts = true;
            other.lcr |= 0x40;
            std::vector<uint8_t> expected = all;
            for (uint8_t& b : expected) b &= static_cast<uint8_t>((1u << s.data_bits()) - 1);
            std::vector<uint8_t> bytes, bits;
            pc::reframe(all.data(), all.size(), s, other, &bytes);
            pc::reframe_bits(all.data(), all.size(), s, other, &bits);
            EXPECT_EQ(bytes, expected) << "divisor " << divisor << " lcr " << int(format);
            EXPECT_EQ(bits, expected) << "divisor " << divisor << " lcr " << int(format);
        }
    }
}

TEST(Reframe, AnotherRateGarblesOrLosesBytes)
{
    const std::vector<uint8_t> datamode = {0x1B, 0x0A, 'D', '0', 0x0A, 'A'};
    std::vector<uint8_t> out;
    for (uint16_t d : {12, 24, 3, 48}) {
        out.clear();
        pc::reframe(datamode.data(), datamode.size(), line(d, 0x03), line(6, 0x03), &out);
        EXPECT_NE(out, datamode) << "divisor " << d;
    }
    // 19200 into 2400: eight bytes pass in the time of one; far fewer arrive.
    const std::vector<uint8_t> packet = {0xA0, 10, 0xFC, 3, 1, 0xC3, 0x82};
    out.clear();
    pc::reframe(packet.data(), packet.size(), line(6, 0x03), line(48, 0x03), &out);
    EXPECT_LT(out.size(), packet.size());
    // The right rate with the wrong format garbles too.
    out.clear();
    pc::reframe(packet.data(), packet.size(), line(6, 0x03), line(6, 0x1A), &out);
    EXPECT_NE(out, packet);
}

TEST(Reframe, ALongLowLineIsOneBreakNotAFloodOfBytes)
{
    // A zero byte at 1.76 bit/s seen by the box at 19200: the line is low for
    // thousands of the box's frames, which read as one zero byte.
    const uint8_t zero = 0;
    std::vector<uint8_t> out;
    pc::reframe(&zero, 1, line(0, 0x03), line(6, 0x03), &out);
    EXPECT_EQ(out, (std::vector<uint8_t>{0}));
    // 'A' at 9600 into 19200: a framing error, the receiver takes the low
    // line for the next start bit, and a second byte comes of the rest.
    const uint8_t a = 'A';
    out.clear();
    pc::reframe(&a, 1, line(12, 0x03), line(6, 0x03), &out);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x06, 0x98}));
}

}  // namespace
