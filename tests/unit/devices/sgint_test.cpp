// The timer interrupt on the emulated 8253 and 8259: rates, the frame
// divider, the system's timer handler chained through vector 0x80, the
// vectors and signals put back by stop_timer, and the glasses' switch on the
// serial port's modem-control register.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "demo/devices/sgint.h"
#include "demo/devices/sgsppt.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "pc_serial/test_peer.h"
#include "portable.h"

namespace {

// One video frame of the emulated VGA (70 Hz) in timer counts, less 100.
constexpr double frame_counts = pc::Vga::frame_ns * 1e-9 * pc::Pit::clock_hz;
constexpr int frame_less_100 = static_cast<int>(frame_counts) - 100;  // 16945

int frame_calls = 0;
int glove_calls = 0;
std::vector<bool> frame_in_retrace;  // written by count_frame_retrace with interrupts off

void count_frame() { ++frame_calls; }
void count_glove() { ++glove_calls; }
void count_frame_retrace()
{
    ++frame_calls;
    frame_in_retrace.push_back((pc::in8(0x3DA) & 0x08) != 0);
}
void counted_switch_sega()
{
    ++frame_calls;
    switch_sega();
}

// The system's handler at vector 8, as a death test's child found it.
pc::Handler child_system_vector = nullptr;

// Waits until the frame is 3 to 9 ms old, well clear of its retrace.
void wait_mid_frame()
{
    for (;;) {
        const uint64_t phase = pc::now_ns() % pc::Vga::frame_ns;
        if (phase > 3'000'000 && phase < 9'000'000) return;
        pc::Machine::get().delay_ns(300 * 1000);
    }
}

class TimerInterrupt : public ::testing::Test {
protected:
    void SetUp() override
    {
        system_vector = pc::get_vector(8);
        ASSERT_NE(system_vector, nullptr);
        ASSERT_EQ(pc::get_vector(0x80), nullptr);
        frame_calls = 0;
        glove_calls = 0;
        frame_in_retrace.clear();
    }
    void TearDown() override
    {
        unmask_timer();
        stop_timer();
        EXPECT_EQ(pc::get_vector(8), system_vector);
    }

    // Keeps IRQ 0 away, so that the test alone runs the handler; waits for
    // a handler already under way to finish.
    void mask_timer()
    {
        pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) | 0x01));
        pc::cli();
        pc::sti();
    }
    void unmask_timer() { pc::out8(0x21, static_cast<uint8_t>(pc::in8(0x21) & ~0x01)); }

    // One interrupt, as the delivery would make it: the handler at vector 8
    // with interrupts off.
    static void interrupt()
    {
        pc::cli();
        pc::call_vector(8);
        pc::sti();
    }

    // Which of n interrupts made a frame step, after enough interrupts for
    // a countdown left from earlier runs to run out.
    static std::vector<bool> frame_steps(int n)
    {
        for (int i = 0; i < 20; ++i) interrupt();
        std::vector<bool> steps;
        for (int i = 0; i < n; ++i) {
            const uint32_t before = int_timer;
            interrupt();
            steps.push_back(int_timer != before);
        }
        return steps;
    }

    // Steps every `period`-th interrupt, wherever the pattern starts.
    static void expect_every(const std::vector<bool>& steps, int period)
    {
        int first = -1;
        for (int i = 0; i < static_cast<int>(steps.size()) && first < 0; ++i)
            if (steps[i]) first = i;
        ASSERT_GE(first, 0);
        ASSERT_LT(first, period);
        for (int i = 0; i < static_cast<int>(steps.size()); ++i)
            EXPECT_EQ(steps[i], (i - first) % period == 0) << "interrupt " << i;
    }

    pc::Handler system_vector = nullptr;
};

TEST(FrameDivider, StaysWithinOneToTwentyWhateverThePeriod)
{
    struct Case {
        uint16_t period, rate;
        int divider;
        uint16_t count;
    } cases[] = {
        {16945, 6500, 2, 8472},   // 70 Hz with the glove's rate
        {16945, 60000, 1, 16945}, // rate above the period
        {16945, 500, 20, 847},    // 33 would be too many
        {16945, 0, 20, 847},      // no rate at all: the limit, not a division by 0
        {65535, 3000, 20, 3276},
        {13000, 6500, 2, 6500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(divide_frame(c.period, c.rate), c.count) << c.period << "/" << c.rate;
        EXPECT_EQ(sg_frame_divider(), c.divider) << c.period << "/" << c.rate;
    }
}

TEST_F(TimerInterrupt, SeventyHertzWithGlassesAndGloveSwitchesOnEverySecondInterrupt)
{
    init_SG_interrupt(counted_switch_sega, count_glove, 6500);
    // The measured frame: 17045 counts, less 100; the host's scheduling may
    // shift the retraces seen by a few counts.
    EXPECT_NEAR(sg_timer_count() * 2, frame_less_100, 60);
    EXPECT_EQ(sg_frame_divider(), 2);
    EXPECT_EQ(pc::Machine::get().pit().reload(), sg_timer_count());
    EXPECT_EQ(pc::Machine::get().pit().mode(), 2);
    EXPECT_EQ(pc::get_vector(0x80), system_vector);

    // Real interrupts: the first makes a frame step, then every second one.
    ASSERT_TRUE(serial_test::wait_until([] { return glove_calls >= 40; }));
    pc::cli();
    const int frames = frame_calls, gloves = glove_calls;
    const uint32_t steps = int_timer;
    pc::sti();
    EXPECT_NEAR(frames, gloves / 2.0, 1.0);
    EXPECT_EQ(steps, static_cast<uint32_t>(frames));

    mask_timer();
    expect_every(frame_steps(12), 2);
}

TEST_F(TimerInterrupt, GlassesOnlyRunAtTheFramePeriodWithTheDividerKept)
{
    const int divider = sg_frame_divider();
    init_SG_interrupt(count_frame, nullptr, 0);
    EXPECT_NEAR(sg_timer_count(), frame_less_100, 30);
    EXPECT_EQ(sg_frame_divider(), divider);
    mask_timer();
    expect_every(frame_steps(4 * divider), divider);
    EXPECT_EQ(glove_calls, 0);
}

TEST_F(TimerInterrupt, GlassesLineTogglesOncePerEyeSwitchAtTheFrameDivider)
{
    struct Case {
        SG_ROUTINE glove;
        uint16_t rate;
    } cases[] = {{nullptr, 0}, {count_glove, 6500}};  // glasses alone; glasses and glove
    rs232_port_adr = 0x2FC;
    left_page = 0;
    right_page = 2;
    for (const Case& c : cases) {
        mask_timer();
        init_SG_interrupt(switch_sega, c.glove, c.rate);
        const int divider = sg_frame_divider();
        EXPECT_EQ(divider, 2) << "the start value, or 16945 / 6500 at 70 Hz";
        for (int i = 0; i < 20; ++i) interrupt();
        uint8_t line = pc::in8(0x2FC);
        int since = -1;  // interrupts since the last change
        std::vector<int> gaps;
        for (int i = 0; i < 8 * divider; ++i) {
            interrupt();
            ++since;
            const uint8_t now = pc::in8(0x2FC);
            if (now == line) continue;
            // Each change is one eye switch: the other eye's value, its page shown.
            EXPECT_EQ(now, line == 3 ? 1 : 3);
            EXPECT_EQ(pc::Machine::get().vga().start_register(), (now == 3 ? left_page : right_page) * 16000);
            if (since >= 0 && gaps.size() < 100) gaps.push_back(since + 1);
            since = -1;
            line = now;
        }
        // The first change comes at an unknown place in the pattern; after it
        // the line changes on every divider-th interrupt.
        ASSERT_GE(gaps.size(), 7u);
        for (size_t g = 1; g < gaps.size(); ++g) EXPECT_EQ(gaps[g], divider) << "switch " << g;
        stop_timer();
        unmask_timer();
    }
    rs232_port_adr = 0x3FC;
    left_page = 0;
    right_page = 1;
}

TEST_F(TimerInterrupt, GloveOnlyIsCalledOnEveryInterruptWithoutFrameSteps)
{
    init_SG_interrupt(nullptr, count_glove, 6500);
    EXPECT_EQ(sg_timer_count(), 6500);
    EXPECT_EQ(pc::Machine::get().pit().reload(), 6500u);
    ASSERT_TRUE(serial_test::wait_until([] { return glove_calls >= 20; }));
    mask_timer();
    const int before = glove_calls;
    for (int i = 0; i < 7; ++i) interrupt();
    EXPECT_EQ(glove_calls, before + 7);
    EXPECT_EQ(int_timer, 0u);
    EXPECT_EQ(frame_calls, 0);
}

TEST_F(TimerInterrupt, EverySixthFrameStepWaitsForTheRetrace)
{
    mask_timer();
    init_SG_interrupt(count_frame_retrace, nullptr, 0);
    // Each interrupt mid-frame: only a step that waits for the retrace sees it.
    while (frame_calls < 18) {
        wait_mid_frame();
        interrupt();
    }
    ASSERT_EQ(frame_in_retrace.size(), 18u);
    for (int step = 1; step <= 18; ++step)
        EXPECT_EQ(frame_in_retrace[step - 1], step % 6 == 0) << "frame step " << step;
}

TEST_F(TimerInterrupt, SystemHandlerRunsOncePer65536Counts)
{
    struct Case {
        uint16_t count;
        int interrupts, ticks;
    } cases[] = {
        {6500, 1000, 99},   // 6,500,000 counts
        {32768, 5, 2},
        {65535, 3, 2},
        {0, 4, 4},          // 0 is a whole 65536: every interrupt
    };
    for (const Case& c : cases) {
        mask_timer();
        init_SG_interrupt(nullptr, count_glove, c.count);
        const uint32_t before = pc::bios_ticks();
        for (int i = 0; i < c.interrupts; ++i) interrupt();
        EXPECT_EQ(pc::bios_ticks() - before, static_cast<uint32_t>(c.ticks)) << c.count;
        stop_timer();
        unmask_timer();
    }
}

TEST_F(TimerInterrupt, SystemTickKeepsItsRateWhileTheTimerRunsAt6500Counts)
{
    init_SG_interrupt(nullptr, count_glove, 6500);
    const uint64_t t0 = pc::now_ns();
    const uint32_t ticks0 = pc::bios_ticks();
    const int polls0 = glove_calls;
    pc::delay_ms(3 * 1000);
    const double seconds = (pc::now_ns() - t0) * 1e-9;
    const double tick_hz = (pc::bios_ticks() - ticks0) / seconds;
    const double poll_hz = (glove_calls - polls0) / seconds;
    // 18.2 Hz and 183.6 Hz on an idle machine; a shared host may lose a few.
    EXPECT_NEAR(tick_hz, 18.2, 1.5);
    EXPECT_NEAR(poll_hz, pc::Pit::clock_hz / 6500.0, 15);
}

TEST_F(TimerInterrupt, StartingTwiceKeepsTheSystemVectorAndStopPutsItBack)
{
    start_timer(6500);
    const pc::Handler ours = pc::get_vector(8);
    EXPECT_NE(ours, system_vector);
    EXPECT_EQ(pc::get_vector(0x80), system_vector);
    start_timer(8000);
    EXPECT_EQ(pc::get_vector(8), ours);
    EXPECT_EQ(pc::get_vector(0x80), system_vector);
    EXPECT_EQ(pc::Machine::get().pit().reload(), 8000u);

    stop_timer();
    EXPECT_EQ(pc::get_vector(8), system_vector);
    EXPECT_EQ(pc::get_vector(0x80), nullptr);
    EXPECT_EQ(pc::Machine::get().pit().reload(), 65536u);
    EXPECT_EQ(pc::Machine::get().pit().mode(), 2);
    // The system's tick goes on.
    const uint32_t before = pc::bios_ticks();
    EXPECT_TRUE(serial_test::wait_until([&] { return pc::bios_ticks() >= before + 2; }));
}

TEST_F(TimerInterrupt, WithVector0x80TakenTheVectorsAreLeftAlone)
{
    auto other = [] {};
    pc::set_vector(0x80, +other);
    start_timer(6500);
    EXPECT_EQ(pc::get_vector(8), system_vector);
    EXPECT_EQ(pc::Machine::get().pit().reload(), 6500u) << "the timer is reprogrammed all the same";
    stop_timer();
    EXPECT_EQ(pc::get_vector(8), system_vector);
    EXPECT_EQ(pc::get_vector(0x80), +other) << "a vector it never moved is not cleared";
    pc::set_vector(0x80, nullptr);
}

// The signal handling that was in place before start_timer, standing for
// the run-time's: it sees the machine as stop_timer left it.
extern "C" void report_restored(int)
{
    const bool restored = pc::get_vector(8) == child_system_vector && pc::get_vector(0x80) == nullptr &&
                          pc::Machine::get().pit().reload() == 65536;
    std::_Exit(restored ? 42 : 43);
}

TEST(TimerInterruptDeathTest, SignalsStopTheTimerBeforeTheirEarlierHandling)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGINT, SIGFPE, SIGABRT}) {
        EXPECT_EXIT_CODE_IN_OWN_PROCESS(42,
            {
                std::signal(sig, report_restored);
                child_system_vector = pc::get_vector(8);
                init_SG_interrupt(nullptr, count_glove, 6500);
                if (pc::get_vector(0x80) == nullptr) std::_Exit(44);
                std::raise(sig);
                std::_Exit(45);
            })
            << "signal " << sig;
    }
}

// ---- the glasses ------------------------------------------------------------

class Glasses : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i) pc::com_port(i).connect(nullptr);
        rs232_port_adr = 0x3FC;
        left_page = 0;
        right_page = 1;
    }
};

TEST_F(Glasses, SwitchShowsTheEyesInTurnAndDrivesDtrAndRts)
{
    struct Port {
        int index;
        uint16_t mcr;
    } ports[] = {{0, 0x3FC}, {1, 0x2FC}};
    for (const Port& p : ports) {
        serial_test::TestPeer* peer = serial_test::attach_peer(p.index);
        rs232_port_adr = p.mcr;
        left_page = 2;
        right_page = 1;
        phase = 1;
        auto settled = [&](bool dtr, bool rts) {
            return serial_test::wait_until([&] {
                const pc::LineSettings s = peer->settings();
                return s.dtr == dtr && s.rts == rts;
            });
        };

        switch_sega();  // left eye: DTR and RTS
        EXPECT_EQ(phase, 3);
        EXPECT_EQ(pc::Machine::get().vga().start_register(), 2 * 16000);
        EXPECT_EQ(pc::in8(p.mcr), 3);
        EXPECT_TRUE(settled(true, true)) << "port " << p.index;

        switch_sega();  // right eye: DTR alone
        EXPECT_EQ(phase, 1);
        EXPECT_EQ(pc::Machine::get().vga().start_register(), 16000);
        EXPECT_EQ(pc::in8(p.mcr), 1);
        EXPECT_TRUE(settled(true, false)) << "port " << p.index;

        sega_off();
        EXPECT_EQ(pc::in8(p.mcr), 0);
        EXPECT_TRUE(settled(false, false)) << "port " << p.index;
        pc::com_port(p.index).connect(nullptr);
    }
}

}  // namespace
