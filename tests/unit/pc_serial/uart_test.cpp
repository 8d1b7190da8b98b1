// The 8250 model as a program sees it through its ports, with the test as
// the far end of the line.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/uart.h"
#include "pc_serial/test_peer.h"

namespace {

using serial_test::TestPeer;

constexpr uint16_t base = 0x3F8;
constexpr uint16_t THR = base, IER = base + 1, IIR = base + 2, LCR = base + 3, MCR = base + 4, LSR = base + 5,
                   MSR = base + 6;

class UartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer = serial_test::attach_peer(0);
        pc::out8(IER, 0);
        pc::out8(MCR, 0);
        pc::out8(LCR, 0x03);
        serial_test::set_divisor(base, 1);
        while (pc::in8(LSR) & 0x01) pc::in8(THR);
    }
    void TearDown() override
    {
        pc::com_port(0).connect(nullptr);
        pc::Machine::get().reset();
    }
    TestPeer* peer = nullptr;
};

TEST_F(UartTest, DivisorLatchSharesTheFirstTwoRegistersWhileDlabIsSet)
{
    pc::out8(LCR, 0x80 | 0x1B);  // DLAB, 8 bits, even parity, 1 stop
    pc::out8(base, 0x34);
    pc::out8(base + 1, 0x12);
    EXPECT_EQ(pc::in8(base), 0x34);
    EXPECT_EQ(pc::in8(base + 1), 0x12);
    pc::out8(LCR, 0x1B);
    pc::out8(IER, 0xFF);
    EXPECT_EQ(pc::in8(IER), 0x0F);  // only four enable bits exist
    pc::out8(IER, 0);
    pc::out8(LCR, 0x80);
    EXPECT_EQ(pc::in8(base), 0x34) << "the IER write did not reach the latch";
    pc::out8(LCR, 0x1B);
    pc::out8(MCR, 0x03);
    ASSERT_TRUE(serial_test::wait_until([&] { return peer->settings().rts; }));
    const pc::LineSettings s = peer->settings();
    EXPECT_EQ(s.divisor, 0x1234);
    EXPECT_EQ(s.lcr, 0x1B);
    EXPECT_TRUE(s.dtr);
    EXPECT_EQ(s.data_bits(), 8);
    EXPECT_TRUE(s.parity() && s.even_parity());
}

TEST_F(UartTest, BytesTakeTheirWireTimeAtTheProgrammedRate)
{
    serial_test::set_divisor(base, 96);  // 1200 bit/s: 8.33 ms a byte
    const uint64_t frame = pc::LineSettings{96, 0x03, false, false}.frame_ns();
    ASSERT_EQ(frame, 8'333'333u);
    const uint64_t start = pc::now_ns();
    pc::out8(THR, 'a');
    // The first byte went on into the shift register; the second waits.
    EXPECT_EQ(pc::in8(LSR) & 0x60, 0x20);
    pc::out8(THR, 'b');
    EXPECT_EQ(pc::in8(LSR) & 0x60, 0x00);
    ASSERT_TRUE(serial_test::wait_until([&] { return (pc::in8(LSR) & 0x20) != 0; }));
    pc::out8(THR, 'c');
    ASSERT_TRUE(peer->wait_sent(3));
    ASSERT_TRUE(serial_test::wait_until([&] { return (pc::in8(LSR) & 0x60) == 0x60; }));
    EXPECT_EQ(peer->sent(), (std::vector<uint8_t>{'a', 'b', 'c'}));
    const auto at = peer->sent_at();
    EXPECT_GE(at[0] - start, frame);
    EXPECT_GE(at[2] - start, 3 * frame) << "three bytes cannot leave sooner than three frames";

    // A longer frame (7 data bits, parity, 2 stop bits: 11 bits) takes longer.
    EXPECT_EQ((pc::LineSettings{96, 0x0E, false, false}.frame_ns()), frame * 11 / 10);
}

TEST_F(UartTest, AnUnreadByteIsOverrunByTheNext)
{
    peer->send({1, 2, 3});
    ASSERT_TRUE(serial_test::wait_until([&] { return peer->backlog() == 0; }));
    EXPECT_EQ(pc::in8(LSR), 0x63);  // data ready, overrun, transmitter idle
    EXPECT_EQ(pc::in8(THR), 3);     // the newest byte is the one kept
    EXPECT_EQ(pc::in8(LSR), 0x60);  // reading the status cleared the overrun

    // Read in time, nothing is lost.
    std::vector<uint8_t> got;
    peer->send({7});
    ASSERT_TRUE(serial_test::wait_until([&] { return (pc::in8(LSR) & 0x01) != 0; }));
    got.push_back(pc::in8(THR));
    peer->send({8});
    ASSERT_TRUE(serial_test::wait_until([&] { return (pc::in8(LSR) & 0x01) != 0; }));
    EXPECT_EQ(pc::in8(LSR) & 0x02, 0);
    got.push_back(pc::in8(THR));
    EXPECT_EQ(got, (std::vector<uint8_t>{7, 8}));
}

TEST_F(UartTest, InterruptIdentificationByPriority)
{
    EXPECT_EQ(pc::in8(IIR), 0x01);  // nothing pending
    pc::out8(IER, 0x02);            // THR empty: requested at once
    EXPECT_EQ(pc::in8(IIR), 0x02);
    EXPECT_EQ(pc::in8(IIR), 0x01) << "identifying the THRE interrupt clears it";
    pc::out8(IER, 0x07);
    peer->send({1, 2});
    ASSERT_TRUE(serial_test::wait_until([&] { return peer->backlog() == 0; }));
    EXPECT_EQ(pc::in8(IIR), 0x06);  // the overrun comes first
    pc::in8(LSR);
    EXPECT_EQ(pc::in8(IIR), 0x04);  // then the received byte
    pc::in8(THR);
    EXPECT_EQ(pc::in8(IIR), 0x01);
}

int handled = 0;
std::vector<uint8_t> handled_bytes;

void test_handler()
{
    handled_bytes.push_back(pc::in8(THR));
    ++handled;
    pc::out8(0x20, 0x20);
}

TEST_F(UartTest, ReceivedByteInterruptsThroughThePicOnlyWithOut2)
{
    handled = 0;
    handled_bytes.clear();
    pc::set_vector(0x0C, test_handler);
    pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) & ~0x10));
    pc::out8(IER, 0x01);
    pc::out8(MCR, 0x03);  // DTR and RTS, OUT2 off: the line does not reach the PIC
    peer->send({0x41});
    ASSERT_TRUE(serial_test::wait_until([&] { return peer->backlog() == 0; }));
    pc::delay_ms(5);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(pc::Machine::get().pic().pending() & 0x10, 0);
    EXPECT_EQ(pc::in8(IIR), 0x04) << "the UART itself has the interrupt pending";

    pc::out8(MCR, 0x0B);  // OUT2 on: the waiting byte interrupts now
    ASSERT_TRUE(serial_test::wait_until([&] { return handled == 1; }));
    peer->send({0x42, 0x43, 0x44, 0x45});
    ASSERT_TRUE(serial_test::wait_until([&] { return handled == 5; }));
    EXPECT_EQ(pc::in8(LSR) & 0x02, 0);
    pc::out8(MCR, 0x03);
    pc::delay_ms(2);
    EXPECT_EQ(handled_bytes, (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x44, 0x45}));
}

TEST_F(UartTest, MaskedAtThePicTheByteWaitsInTheUart)
{
    handled = 0;
    handled_bytes.clear();
    pc::set_vector(0x0C, test_handler);
    pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) | 0x10));
    pc::out8(IER, 0x01);
    pc::out8(MCR, 0x0B);
    peer->send({0x55});
    ASSERT_TRUE(serial_test::wait_until([&] { return peer->backlog() == 0; }));
    pc::delay_ms(5);
    EXPECT_EQ(handled, 0);
    EXPECT_NE(pc::Machine::get().pic().pending() & 0x10, 0);  // requested, held by the mask
    pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) & ~0x10));
    ASSERT_TRUE(serial_test::wait_until([&] { return handled == 1; }));
    EXPECT_EQ(handled_bytes, (std::vector<uint8_t>{0x55}));
}

// In the real pace the host may stall the program anywhere, also where it
// cannot take an interrupt: inside a handler, or with the interrupt flag
// cleared. Bytes that arrive meanwhile wait for the handler as they would
// for a program that ran on at a PC's pace: none is overrun.
bool stall_in_handler = false;

void host_stall() { std::this_thread::sleep_for(std::chrono::nanoseconds(3 * pc::Uart::interrupt_grace_ns)); }

void stalling_handler()
{
    if (stall_in_handler) {
        stall_in_handler = false;
        host_stall();
    }
    test_handler();
}

TEST_F(UartTest, AHostStallWhereNoInterruptCanBeTakenLosesNoByteInTheRealPace)
{
    pc::Machine& m = pc::Machine::get();
    struct VirtualAgain {
        ~VirtualAgain() { pc::Machine::get().set_pace(pc::Timeline::Pace::virtual_time); }
    } virtual_again;
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const bool in_handler : {true, false}) {
        handled = 0;
        handled_bytes.clear();
        m.set_pace(pc::Timeline::Pace::real);
        pc::set_vector(0x0C, stalling_handler);
        pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) & ~0x10));
        pc::out8(IER, 0x01);
        pc::out8(MCR, 0x0B);
        if (in_handler) {
            stall_in_handler = true;
            peer->send(bytes);
        } else {
            pc::cli();
            peer->send(bytes);
            host_stall();
            (void)pc::in8(MSR);  // the program goes on with the flag cleared
            pc::sti();
        }
        EXPECT_TRUE(serial_test::wait_until([&] { return handled == static_cast<int>(bytes.size()); }))
            << (in_handler ? "in the handler" : "with the flag cleared");
        EXPECT_EQ(pc::in8(LSR) & 0x02, 0) << (in_handler ? "in the handler" : "with the flag cleared");
        EXPECT_EQ(handled_bytes, bytes) << (in_handler ? "in the handler" : "with the flag cleared");
        pc::out8(MCR, 0x03);
        m.set_pace(pc::Timeline::Pace::virtual_time);
    }
}

TEST_F(UartTest, LoopbackTurnsTheLineBackAndCutsItOff)
{
    pc::out8(MCR, 0x10 | 0x0B);
    pc::out8(THR, 0x5A);
    ASSERT_TRUE(serial_test::wait_until([&] { return (pc::in8(LSR) & 0x01) != 0; }));
    EXPECT_EQ(pc::in8(THR), 0x5A);
    peer->send({0x11});  // the serial input is disconnected
    pc::delay_ms(3);
    EXPECT_EQ(pc::in8(LSR) & 0x01, 0);
    EXPECT_TRUE(peer->sent().empty());
    // RTS to CTS, DTR to DSR, OUT2 to DCD; OUT1 (RI) off.
    EXPECT_EQ(pc::in8(MSR) & 0xF0, 0xB0);
    pc::out8(MCR, 0x10);
    EXPECT_EQ(pc::in8(MSR), 0x0B) << "all three lines dropped: their delta bits";
}

TEST_F(UartTest, ModemStatusShowsTheFarEndsLinesAndTheirChanges)
{
    peer->set_modem(pc::modem_cts | pc::modem_dsr);
    EXPECT_EQ(pc::in8(MSR), 0x33);
    EXPECT_EQ(pc::in8(MSR), 0x30);
    peer->set_modem(pc::modem_dsr | pc::modem_dcd);
    EXPECT_EQ(pc::in8(MSR), 0xA9);
}

}  // namespace
