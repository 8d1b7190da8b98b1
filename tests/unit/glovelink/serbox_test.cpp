// The built-in glove box on COM1, read by the box protocol as the programs
// read it: right rate, wrong rates, and a glove that a script moves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "glovelink/aux_io.h"
#include "glovelink/pg_io.h"
#include "pc/machine.h"
#include "pc/host/serial_serbox.h"
#include "pc/pc.h"
#include "pc/uart.h"
#include "portable.h"

namespace {

class SerboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::GloveSim sim(pc::GloveSim::Kind::still);
        sim.set_override([this] { return script; });
        pc::com_port(0).connect(std::make_unique<pc::SerboxLine>(std::move(sim), pc::Machine::get().clock()));
        pc::com_port(0).reset();
    }
    void TearDown() override
    {
        AuxExit();
        pc::com_port(0).connect(nullptr);
    }
    void set_glove(const pc::GloveSample& g) { script = g; }
    std::optional<pc::GloveSample> script;
};

struct Sample {
    int8_t x = 0, y = 0, z = 0, r = 0, f = 0, k = 0;
    int16_t get() { return pg_getdata(&x, &y, &z, &r, &f, &k); }
};

TEST_F(SerboxTest, AnswersEachRequestWithTheGloveOfThatMoment)
{
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    pg_request();  // in command mode the box does not answer
    pc::delay_ms(20);
    EXPECT_EQ(AuxIs(), 0);

    pg_datamode(0);
    pg_request();
    Sample s;
    ASSERT_EQ(s.get(), 1);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.f, 0);
    EXPECT_EQ(s.k, -1) << "no key held";
    for (int i = 1; i <= 3; ++i) {
        set_glove({10 * i, -4, 3, i, 0x40 * (i - 1), 0xFF});
        pg_request();
        ASSERT_EQ(s.get(), 1) << i;
        EXPECT_EQ(s.x, 10 * i);
        EXPECT_EQ(s.y, -4);
        EXPECT_EQ(s.r, i);
        EXPECT_EQ(static_cast<uint8_t>(s.f), 0x40 * (i - 1));
    }
    pg_cmdmode();
    pg_request();
    pc::delay_ms(20);
    EXPECT_EQ(AuxIs(), 0) << "command mode again";
}

// No glove plugged in (DESKVR_GLOVE=none): the box answers every request,
// centred with no key; a glove that falls silent leaves its last sample,
// and after 0.1 s its key is let go.
TEST_F(SerboxTest, AGloveThatFallsSilentNeverStopsTheBox)
{
    pc::GloveSim sim(pc::GloveSim::Kind::none);
    sim.set_override([this] { return script; });
    pc::com_port(0).connect(std::make_unique<pc::SerboxLine>(std::move(sim), pc::Machine::get().clock()));
    pc::com_port(0).reset();
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    pg_datamode(0);
    Sample s;
    for (int i = 0; i < 3; ++i) {
        pg_request();
        ASSERT_EQ(s.get(), 1);
        EXPECT_EQ(s.x, 0);
        EXPECT_EQ(s.r, 0);
        EXPECT_EQ(s.k, -1);
    }
    set_glove({10, -4, 3, 2, 0x3F, 0x82});
    pg_request();
    ASSERT_EQ(s.get(), 1);
    EXPECT_EQ(static_cast<uint8_t>(s.k), 0x82);
    script.reset();  // the glove falls silent
    pg_request();
    ASSERT_EQ(s.get(), 1);
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(static_cast<uint8_t>(s.k), 0x82) << "not yet 0.1 s";
    pc::delay_ms(150);
    for (int i = 0; i < 3; ++i) {
        pg_request();
        ASSERT_EQ(s.get(), 1);
        EXPECT_EQ(s.x, 10);
        EXPECT_EQ(s.r, 2);
        EXPECT_EQ(static_cast<uint8_t>(s.f), 0x3F);
        EXPECT_EQ(s.k, -1) << "the key is let go";
    }
}

TEST_F(SerboxTest, ALineAtAnotherRateGetsNoPacketFromTheBox)
{
    for (int32_t rate : {9600, 2400}) {
        ASSERT_EQ(pg_auxinit(1, rate, -1), 1);
        pg_datamode(0);
        pg_request();
        Sample s;
        EXPECT_EQ(s.get(), 0) << rate;
        EXPECT_EQ(s.r, -1);
    }
    // Back at the box's rate it works at once.
    ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
    pg_datamode(0);
    pg_request();
    Sample s;
    EXPECT_EQ(s.get(), 1);
}

// The machine as the programs get it, in a child process of its own: COM1
// holds the built-in box, and a script's glove line moves its glove.
TEST(SerboxOnTheMachine, AScriptGloveLineTakesOverTheSimulatedGlove)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT_CODE_IN_OWN_PROCESS(0,
        {
            const std::string script = ::testing::TempDir() + "serbox_glove_script.txt";
            FILE* f = std::fopen(script.c_str(), "w");
            std::fputs("glove 10 -4 3 1 0x30 255\n", f);
            std::fclose(f);
            setenv("DESKVR_COM1", "serbox", 1);
            setenv("DESKVR_GLOVE", "still", 1);
            setenv("DESKVR_SCRIPT", script.c_str(), 1);
            bool ok = pg_auxinit(1, 19200, -1) == 1;
            pg_datamode(0);
            pc::delay_ms(5);  // time passes: the script's line is taken
            pg_request();
            Sample s;
            ok = ok && s.get() == 1 && s.x == 10 && s.y == -4 && s.z == 3 && s.r == 1 && s.f == 0x30 && s.k == -1;
            std::remove(script.c_str());
            std::_Exit(ok ? 0 : 1);
        });
}

}  // namespace
