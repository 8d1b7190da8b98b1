// The gamepad and mouse gloves: the mappings from a pad's or a mouse's
// state to glove samples, and a pad made with SDL's virtual joystick moving
// the glove that the simulated box sends in its packets and the simulated
// Power Glove shifts out on the parallel port's data line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "glovelink/aux_io.h"
#include "glovelink/pg_io.h"
#include "pc/linux/display.h"
#include "pc/host/glove_input.h"
#include "pc/host/serial_serbox.h"
#include "pc/machine.h"
#include "tests/lpt_glove.h"
#include "pc/pc.h"
#include "pc/power_glove.h"

namespace {

// Checks the live glove at three levels by comparing the samples that come out. The mapping tests
// feed states straight to PadMapping and MouseMapping, with the times made up. The fixture tests
// go the whole way: VirtualPad holds the controls, GloveInput::pump passes them on, and the
// GloveSim given to open yields samples, read directly, in serial packets or on the parallel port.
// A change to the pad therefore needs a pump to reach the glove, and motion builds up as the
// machine's clock advances. The last test pumps a window's input beside the glove to see which one
// has the pad.
constexpr uint64_t ms = 1'000'000;

using Controls = std::vector<std::pair<const char*, int>>;

// Builds a complete state: a control that is not named keeps PadState's default, so leaving it out
// of a step releases it. An unknown name fails the test and is passed over, since its empty result
// must not be dereferenced.
pc::PadState pad_of(const Controls& controls)
{
    pc::PadState s;
    for (const auto& [name, value] : controls) {
        const auto c = pc::pad_control(name);
        EXPECT_TRUE(c) << name;
        if (!c) continue;
        if (c->axis) s.axes[c->index] = value;
        else s.buttons[c->index] = value != 0;
    }
    return s;
}

// The controls held together for hold_ms; an empty list lets go of them all.
struct Step {
    Controls controls;
    int hold_ms;
};

// The steps run in order on one mapping, so their motion adds up. The result is compared once,
// after the last hold, with expect in the order x, y, z, rot, fingers, keys; keys is 0xFF when no
// key is pressed.
struct MappingCase {
    const char* what;
    std::vector<Step> steps;
    pc::GloveSample expect;
};

// The rows pin the rates. A full left stick moves the hand 100 units a second (0.3 s gives 30), a
// full right stick moves z by 60 a second (0.5 s gives 30) or rolls 6 steps a second. -20384 is
// halfway between 8000 and -32768 in size, which fits a dead zone of 8000: 0.4 s at 50 a second
// gives -20. Rotation has twelve steps, so three back from 0 is 9. A shoulder held for 500 ms
// still counts as one step.
const MappingCase mapping_cases[] = {
    {"nothing held", {{{}, 1000}}, {0, 0, 0, 0, 0, 0xFF}},
    {"a stick inside its dead zone", {{{{"leftx", 7000}, {"lefty", -7000}, {"righty", 7000}}, 1000}},
     {0, 0, 0, 0, 0, 0xFF}},
    {"left stick right for 0.3 s", {{{{"leftx", 32767}}, 300}}, {30, 0, 0, 0, 0, 0xFF}},
    {"half-way past the dead zone goes at half the rate", {{{{"leftx", -20384}}, 400}}, {-20, 0, 0, 0, 0, 0xFF}},
    {"the stick pushed up moves the hand up", {{{{"lefty", -32768}}, 200}}, {0, 20, 0, 0, 0, 0xFF}},
    {"stops where the box's range ends",
     {{{{"leftx", 32767}, {"lefty", 32767}, {"lefttrigger", 32767}}, 5000}},
     {pc::live_x_max, pc::live_y_min, pc::live_z_max, 0, 0, 0xFF}},
    {"and at the other ends", {{{{"leftx", -32768}, {"lefty", -32768}, {"righttrigger", 32767}}, 5000}},
     {pc::live_x_min, pc::live_y_max, pc::live_z_min, 0, 0, 0xFF}},
    {"right stick pulled back brings the hand nearer", {{{{"righty", 32767}}, 500}}, {0, 0, 30, 0, 0, 0xFF}},
    {"the stick moves only while held", {{{{"leftx", 32767}}, 100}, {{}, 1000}}, {10, 0, 0, 0, 0, 0xFF}},
    {"right stick right rolls the wrist", {{{{"rightx", 32767}}, 500}}, {0, 0, 0, 3, 0, 0xFF}},
    {"and left rolls it back through 0", {{{{"rightx", -32768}}, 500}}, {0, 0, 0, 9, 0, 0xFF}},
    {"one shoulder press is one step",
     {{{{"rightshoulder", 1}}, 100}, {{}, 100}, {{{"rightshoulder", 1}}, 500}},
     {0, 0, 0, 2, 0, 0xFF}},
    {"left shoulder steps back", {{{{"leftshoulder", 1}}, 10}, {{}, 10}, {{{"leftshoulder", 1}}, 10}},
     {0, 0, 0, 10, 0, 0xFF}},
    {"A makes a fist", {{{{"a", 1}}, 10}}, {0, 0, 0, 0, pc::pad_fist, 0xFF}},
    {"B grabs", {{{{"b", 1}}, 10}}, {0, 0, 0, 0, 0x3F, 0xFF}},
    {"X points", {{{{"x", 1}}, 10}}, {0, 0, 0, 0, 0xCF, 0xFF}},
    {"Y bends the thumb", {{{{"y", 1}}, 10}}, {0, 0, 0, 0, 0xC0, 0xFF}},
    {"B and Y together are a fist", {{{{"b", 1}, {"y", 1}}, 10}}, {0, 0, 0, 0, 0xFF, 0xFF}},
    {"letting go opens the hand", {{{{"a", 1}}, 10}, {{}, 10}}, {0, 0, 0, 0, 0, 0xFF}},
};

TEST(PadMapping, SticksTriggersShouldersAndFaceButtons)
{
    for (const MappingCase& c : mapping_cases) {
        pc::PadMapping m;
        uint64_t t = 1000 * ms;
        // A neutral state at the start time, so that a case begins with everything released. The
        // first step is set at this same t, so no time passes in between.
        m.set(pc::PadState{}, t);
        for (const Step& s : c.steps) {
            // The state goes in at the start of its step and t advances afterwards, so the hold is
            // credited to this state when the next set or the final sample arrives.
            m.set(pad_of(s.controls), t);
            t += static_cast<uint64_t>(s.hold_ms) * ms;
        }
        const pc::GloveSample g = m.sample(t);
        EXPECT_EQ(g.x, c.expect.x) << c.what;
        EXPECT_EQ(g.y, c.expect.y) << c.what;
        EXPECT_EQ(g.z, c.expect.z) << c.what;
        EXPECT_EQ(g.rot, c.expect.rot) << c.what;
        EXPECT_EQ(g.fingers, c.expect.fingers) << c.what;
        EXPECT_EQ(g.keys, c.expect.keys) << c.what;
    }
}

TEST(PadMapping, KeypadCodesFromTheDpadStartAndBack)
{
    // Back works as a shift. Alone it gives no key (0xFF), and with another control it selects 0
    // to 11; without it the d-pad gives 12 to 15 and Start 0x82. The last row shows that fingers
    // and a d-pad key can be held at once.
    const struct {
        Controls held;
        int keys;
        int fingers;
    } cases[] = {
        {{{"dpup", 1}}, 12, 0},
        {{{"dpright", 1}}, 13, 0},
        {{{"dpleft", 1}}, 14, 0},
        {{{"dpdown", 1}}, 15, 0},
        {{{"start", 1}}, 0x82, 0},
        {{{"back", 1}}, 0xFF, 0},
        {{{"back", 1}, {"leftshoulder", 1}}, 0, 0},
        {{{"back", 1}, {"dpup", 1}}, 1, 0},
        {{{"back", 1}, {"dpdown", 1}}, 2, 0},
        {{{"back", 1}, {"dpright", 1}}, 3, 0},
        {{{"back", 1}, {"dpleft", 1}}, 4, 0},
        {{{"back", 1}, {"y", 1}}, 5, 0},  // with Back held the face buttons are keys, not fingers
        {{{"back", 1}, {"a", 1}}, 6, 0},
        {{{"back", 1}, {"leftstick", 1}}, 7, 0},
        {{{"back", 1}, {"rightstick", 1}}, 8, 0},
        {{{"back", 1}, {"x", 1}}, 9, 0},
        {{{"back", 1}, {"start", 1}}, 10, 0},
        {{{"back", 1}, {"b", 1}}, 11, 0},
        {{{"a", 1}, {"dpup", 1}}, 12, pc::pad_fist},  // moving the view with a fist
    };
    for (const auto& c : cases) {
        pc::PadMapping m;
        m.set(pad_of(c.held), 0);
        const pc::GloveSample g = m.sample(10 * ms);
        std::string what;
        for (const auto& [name, v] : c.held) what += std::string(name) + " ";
        EXPECT_EQ(g.keys, c.keys) << what;
        EXPECT_EQ(g.fingers, c.fingers) << what;
        EXPECT_EQ(g.rot, 0) << what << "(a shoulder under Back is a key, not a step)";
    }
}

TEST(MouseMapping, PointerWheelAndButtons)
{
    // Unlike the pad's, this mapping takes no times: the pointer's place sets x and y outright,
    // and the wheel adds to z or rot.
    pc::MouseMapping m;
    EXPECT_EQ(m.sample().x, 0) << "the middle before the pointer moved";
    // The place is a fraction of the picture, from 0, 0 at the top left to 1, 1 at the bottom
    // right. The vertical sense turns over, because the glove's y grows upwards.
    m.move(0, 0);
    EXPECT_EQ(m.sample().x, pc::live_x_min);
    EXPECT_EQ(m.sample().y, pc::live_y_max) << "top of the picture: the hand up";
    m.move(1, 1);
    EXPECT_EQ(m.sample().x, pc::live_x_max);
    EXPECT_EQ(m.sample().y, pc::live_y_min);
    m.move(0.5, 0.5);
    EXPECT_EQ(m.sample().x, 0);
    EXPECT_EQ(m.sample().y, 0);
    m.move(-3, 7);  // outside the picture
    EXPECT_EQ(m.sample().x, pc::live_x_min);
    EXPECT_EQ(m.sample().y, pc::live_y_min);

    m.wheel(2, false);
    EXPECT_EQ(m.sample().z, -2 * pc::MouseMapping::z_per_notch) << "the wheel away reaches into the screen";
    // 100 notches go far past the range, so z must stop at its limit.
    m.wheel(-100, false);
    EXPECT_EQ(m.sample().z, pc::live_z_max);
    // One step back from 0 wraps to 11, and the three forward below go from 11 through 0 to 2.
    m.wheel(-1, true);
    EXPECT_EQ(m.sample().rot, 11);
    EXPECT_EQ(m.sample().z, pc::live_z_max) << "Shift+wheel turns, it does not move";
    m.wheel(3, true);
    EXPECT_EQ(m.sample().rot, 2);

    // Button bit 0 makes the fist and bit 1 points; with both held (3) the fist wins.
    const struct { int buttons, fingers; } buttons[] = {{0, 0}, {1, pc::pad_fist}, {2, pc::pad_point}, {3, pc::pad_fist}};
    for (const auto& b : buttons) {
        m.buttons(b.buttons);
        EXPECT_EQ(m.sample().fingers, b.fingers) << b.buttons;
        EXPECT_EQ(m.sample().keys, 0xFF);
    }
}

// DESKVR_GLOVE=gamepad with a pad made by SDL: what the glove source reads
// from it, as the simulated devices sample it.
class VirtualPadGlove : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A trial run: the pad made here is gone again at the end of the condition, so a test
        // starts without one and plugs its own in with attach. Failures other than a missing SDL2
        // do not skip the test.
        if (!pc::VirtualPad::attach(&error) && error == "this build has no SDL2") GTEST_SKIP() << error;
        // The kind must be set before open, which gives no source for a kind without live input.
        sim = pc::GloveSim(pc::GloveSim::Kind::gamepad);
        input = pc::GloveInput::open(sim, clock());
        ASSERT_TRUE(input);
    }
    void TearDown() override
    {
        // Both pointers are still null if SetUp skipped, and reset accepts that.
        pad.reset();
        input.reset();
    }
    static pc::Timeline& clock() { return pc::Machine::get().clock(); }

    void attach()
    {
        std::string error;
        pad = pc::VirtualPad::attach(&error);
        ASSERT_TRUE(pad) << error;
        // The input finds a newly plugged pad when it is pumped.
        input->pump();
    }
    // Changes just the named controls and leaves the others as they were, unlike pad_of. To
    // release one, a test must name it with the value 0.
    void set(const Controls& controls)
    {
        for (const auto& [name, value] : controls) {
            const auto c = pc::pad_control(name);
            ASSERT_TRUE(c) << name;
            if (c->axis) pad->set_axis(static_cast<pc::PadAxis>(c->index), value);
            else pad->set_button(static_cast<pc::PadButton>(c->index), value != 0);
        }
        // One pump after the whole list, so the controls reach the glove together.
        input->pump();
    }

    // The tests keep sampling this object, or copies of it, after open, and expect to see what the
    // input has pumped since.
    pc::GloveSim sim;
    std::unique_ptr<pc::GloveInput> input;
    std::unique_ptr<pc::VirtualPad> pad;
};

// The fields are signed bytes, as pg_getdata fills them, so fingers or keys of 0xFF arrive as -1
// and are cast back to uint8_t before comparing.
struct Packet {
    int8_t x = 0, y = 0, z = 0, r = 0, f = 0, k = 0;
};

// The virtual pad, through the box's packets as the programs read them.
TEST_F(VirtualPadGlove, MovesTheGloveInTheBoxsPackets)
{
    pc::com_port(0).connect(std::make_unique<pc::SerboxLine>(sim, clock()));
    pc::com_port(0).reset();
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    pg_datamode(0);
    attach();
    // The position carries over from row to row: x stays 25 after 0.25 s at 100 a second, and z
    // falls to -30 in 0.5 s at 60 a second. Fingers and keys show just the present row's buttons.
    // In the last row Back and Start make key 10 and rot keeps its 1.
    const struct {
        Controls controls;
        int hold_ms;
        int x, y, z, rot, fingers, keys;
    } steps[] = {
        {{}, 100, 0, 0, 0, 0, 0, 0xFF},
        {{{"leftx", 32767}}, 250, 25, 0, 0, 0, 0, 0xFF},
        {{{"lefty", -32768}, {"a", 1}}, 200, 25, 20, 0, 0, 0xFF, 0xFF},
        {{{"righttrigger", 32767}, {"x", 1}}, 500, 25, 20, -30, 0, 0xCF, 0xFF},
        {{{"rightshoulder", 1}, {"dpleft", 1}}, 50, 25, 20, -30, 1, 0, 14},
        {{{"back", 1}, {"start", 1}}, 50, 25, 20, -30, 1, 0, 10},
    };
    // Each step pushes its sticks for its time, lets them go, and reads a
    // packet with its buttons still held; then lets go of those.
    for (const auto& s : steps) {
        set(s.controls);
        pc::delay_ms(static_cast<unsigned>(s.hold_ms));
        // The axes, triggers included, are released before the packet is requested, or the hand
        // would move on while the packet travels. The buttons stay down until it has been read,
        // because fingers and keys show what is held at that moment.
        Controls sticks, buttons;
        for (const auto& [name, v] : s.controls) (pc::pad_control(name)->axis ? sticks : buttons).push_back({name, 0});
        set(sticks);
        pg_request();
        Packet p;
        ASSERT_EQ(pg_getdata(&p.x, &p.y, &p.z, &p.r, &p.f, &p.k), 1);
        EXPECT_EQ(p.x, s.x);
        EXPECT_EQ(p.y, s.y);
        EXPECT_EQ(p.z, s.z);
        EXPECT_EQ(p.r, s.rot);
        EXPECT_EQ(static_cast<uint8_t>(p.f), s.fingers);
        EXPECT_EQ(static_cast<uint8_t>(p.k), s.keys);
        set(buttons);
    }
    AuxExit();
    // The machine is shared by the tests, so the box is taken off the port again.
    pc::com_port(0).connect(nullptr);
}


// Puts the parallel glove into the mode the test reads, by writing to the data port at 0x378. Bit
// 0 of a write is the clock line and bit 1 the latch line.
void glove_mode()
{
    auto out = [](uint8_t v) { pc::out8(0x378, v); };
    // A latch pulse (1, 3, 1), four low pulses of the clock, then the latch raised again before
    // the bytes follow.
    for (uint8_t v : {1, 3, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 3}) out(v);
    // The highest bit goes first. A 1 is written as 3, 2, 3 and a 0 as 1, 0, 1, so the latch holds
    // still through the whole clock pulse.
    for (uint8_t byte : {0x05, 0xC1, 0x08, 0x00, 0x02, 0xFF, 0x01})
        for (int i = 7; i >= 0; --i) {
            // The latch line carries the bit while the clock pulses low.
            const uint8_t latch = (byte >> i) & 1 ? 2 : 0;
            out(latch | 1);
            out(latch);
            out(latch | 1);
        }
}

// The virtual pad, through the parallel glove's data line.
TEST_F(VirtualPadGlove, MovesTheGloveOnTheParallelPortsDataLine)
{
    pc::GloveSim glove = sim;
    // The glove gets two callbacks, one for its present bytes and one for the time. The copy of
    // sim in the first must follow the input that was opened on the original.
    pc::Machine::get().lpt1().attach(std::make_unique<pc::PowerGlove>(
        [glove] { return pc::glove_bytes(glove.sample(clock().now())); },
        [] { return clock().now(); }));
    // The glove has to be attached by now, since it is the one to receive these writes.
    glove_mode();
    attach();
    set({{"leftx", -32768}, {"righty", 32767}, {"rightx", 32767}, {"b", 1}, {"dpup", 1}});
    // Half a second at full deflection gives x -50, z 30 and rot 3. The axes are then released to
    // freeze those values, while B and the d-pad stay held for the fingers and the key.
    pc::delay_ms(500);
    set({{"leftx", 0}, {"righty", 0}, {"rightx", 0}});
    pc::delay_ms(pc::PowerGlove::sample_ns / ms + 1);  // a new sample of the glove's own clock
    // 0xA0 leads the packet; the eight bytes compared below follow it.
    ASSERT_EQ(test_lpt_glove::read_byte(), 0xA0);
    std::vector<int> bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(test_lpt_glove::read_byte());
    // x y z rot fingers keys gstat1 gstat2
    const std::vector<int> expect = {static_cast<uint8_t>(-50), 0, 30, 3, 0x3F, 12, 0x00, 0x3F};
    // Bytes are read as 0 to 255, so x of -50 is expected as 206.
    EXPECT_EQ(bytes, expect);
    pc::Machine::get().lpt1().attach(nullptr);
}

// Pads come and go: the first one drives the glove, the glove holds still
// without one, and each change is noted once.
TEST_F(VirtualPadGlove, HotPlugAndNotes)
{
    // Capturing starts before the first pump, which is where the note about the missing pad is
    // expected.
    testing::internal::CaptureStderr();
    input->pump();
    // A second pump without a pad must not repeat the note.
    input->pump();
    EXPECT_EQ(sim.sample(clock().now()).x, 0);
    attach();
    set({{"leftx", 32767}, {"a", 1}});
    pc::delay_ms(200);
    EXPECT_EQ(sim.sample(clock().now()).x, 20);
    pad.reset();  // unplugged with the stick pushed and the fist closed
    // The input learns of the unplugging here. It has to drop the last state it saw, or the pushed
    // stick would go on moving the hand.
    input->pump();
    pc::delay_ms(200);
    input->pump();
    const pc::GloveSample still = sim.sample(clock().now());
    EXPECT_EQ(still.x, 0) << "back in the middle";
    EXPECT_EQ(still.fingers, 0) << "hand open";
    EXPECT_EQ(still.keys, 0xFF);
    attach();
    set({{"leftx", -32768}});
    pc::delay_ms(100);
    // 0.1 s to the left from the middle gives -10; had the earlier 20 survived the unplugging,
    // this would be 10.
    EXPECT_EQ(sim.sample(clock().now()).x, -10) << "a pad plugged in again drives it";
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string none = "no gamepad attached; the glove holds still until one comes\n";
    // Equal first and last positions rule out a second copy, but they are also equal when the note
    // is absent, so the next check is needed too.
    EXPECT_EQ(err.find(none), err.rfind(none)) << err;
    EXPECT_NE(err.find(none), std::string::npos) << err;
    EXPECT_NE(err.find("deskvr: gamepad 'Virtual Controller' drives the glove\n"), std::string::npos) << err;
    EXPECT_NE(err.find("deskvr: gamepad 'Virtual Controller' went away; the glove holds still\n"),
              std::string::npos)
        << err;
}

TEST(GloveSetting, GamepadAndMouseAreGloveKinds)
{
    EXPECT_EQ(pc::GloveSim::from_setting("gamepad").kind(), pc::GloveSim::Kind::gamepad);
    EXPECT_EQ(pc::GloveSim::from_setting("mouse").kind(), pc::GloveSim::Kind::mouse);
    // A live kind without its device holds still.
    const pc::GloveSample g = pc::GloveSim(pc::GloveSim::Kind::gamepad).sample(5000 * ms);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.fingers, 0);
    EXPECT_EQ(g.keys, 0xFF);
    pc::GloveSim wave = pc::GloveSim::from_setting("wave");
    EXPECT_FALSE(pc::GloveInput::open(wave, pc::Machine::get().clock())) << "no live source for the wave";
}

}  // namespace

namespace {

// Whether stick 0's axes on the game port time out after a firing (a
// stick is attached there).
bool game_port_has_stick()
{
    // A write of any value fires the port's timers. The axis bits then read 1 until their timers
    // run out, which takes a standard stick little more than 1 ms; without a stick they stay 1.
    pc::out8(0x201, 0);
    pc::delay_ms(2);
    // Bits 0 and 1 are the two axes of stick 0, and both must have dropped.
    return (pc::in8(0x201) & 0x03) == 0;
}

// The game port and the glove never share a pad: a window's input takes
// pads for the game port only while no gamepad glove has them. SDL's dummy
// video driver gives a window without a display.
TEST(PadAndGamePort, APadGoesToTheGloveOrToTheGamePortNotBoth)
{
    // Set before the window is opened, because SDL reads it when its video starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    auto pad = pc::VirtualPad::attach(&error);
    if (!pad && error == "this build has no SDL2") GTEST_SKIP() << error;
    ASSERT_TRUE(pad) << error;
    auto display = pc::open_window(1, 0, {}, &error);
    ASSERT_TRUE(display) << error;
    pc::Machine& m = pc::Machine::get();
    {
        // The block ends this input's life, so it no longer holds the pad when the glove's turn
        // comes.
        auto input = pc::open_window_input(*display);
        input->pump(m.keyboard(), m.mouse(), m.game_port());
        EXPECT_TRUE(game_port_has_stick()) << "without a gamepad glove the pad is the game port's";
    }
    // Removes the stick that the first input plugged in; otherwise the check below would still
    // find it.
    m.game_port().set_stick(0, false);
    {
        pc::GloveSim sim(pc::GloveSim::Kind::gamepad);
        auto glove = pc::GloveInput::open(sim, m.clock());
        // The glove is pumped before the window's input, so it already has the pad when that input
        // looks for one.
        glove->pump();
        auto input = pc::open_window_input(*display);
        input->pump(m.keyboard(), m.mouse(), m.game_port());
        EXPECT_FALSE(game_port_has_stick()) << "the glove's pad is not the game port's too";
        // A full stick for 0.1 s moves x by 10, which shows that the glove really reads the pad
        // and the game port was not merely left empty.
        pad->set_axis(pc::PadAxis::left_x, 32767);
        glove->pump();
        pc::delay_ms(100);
        EXPECT_EQ(sim.sample(m.clock().now()).x, 10) << "it is the glove's";
    }
    // The window goes after both inputs made from it have ended with their blocks.
    display.reset();
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
