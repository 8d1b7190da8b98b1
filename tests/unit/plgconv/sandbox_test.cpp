// The import's child process: its result comes back whole; its own failure,
// a crash, a hang and a thrown error each become one line.
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "tools/plgconv/model_io.h"
#include "tools/plgconv/sandbox.h"

namespace {

// Each case passes its work to run_in_sandbox and checks both the return value and the text left
// behind. A null said marks the case that must succeed; the others must return false and give
// their reason in why.
TEST(Sandbox, EachEndOfTheChildIsOneLine)
{
    // The hang has a short limit; for the others the limit only guards
    // against a hang, long enough for a crash report on a busy machine.
    struct Case {
        const char* name;
        // The first string takes the result and the second the reason for a false return, in the
        // same order as the last two arguments of run_in_sandbox.
        std::function<bool(std::string*, std::string*)> work;
        const char* said;  // null: succeeds with "result"
        int seconds = 60;
    } cases[] = {
        {"result", [](std::string* out, std::string*) { *out = std::string("res\0ult", 7); return true; }, nullptr},
        {"own reason", [](std::string*, std::string* why) { *why = "holds no faces"; return false; }, "holds no faces"},
        {"crash", [](std::string*, std::string*) { std::raise(SIGSEGV); return true; }, "the import library crashed ("},
        {"hang", [](std::string*, std::string*) { std::this_thread::sleep_for(std::chrono::seconds(30)); return true; },
         "the import took longer than 1 s and was stopped", 1},
        {"throw", [](std::string*, std::string*) -> bool { throw std::runtime_error("bad model"); },
         "the import library failed: bad model"},
    };
    for (const Case& c : cases) {
        plgconv::SandboxLimits limits;
        limits.seconds = c.seconds;
        std::string out, why;
        const bool ok = plgconv::run_in_sandbox(c.work, limits, &out, &why);
        if (!c.said) {
            EXPECT_TRUE(ok) << c.name << ": " << why;
            // The length 7 is given because the text holds a zero byte: built from the bare
            // literal, the string would stop after "res" and a truncated result would pass.
            EXPECT_EQ(out, std::string("res\0ult", 7));
        } else {
            EXPECT_FALSE(ok) << c.name;
            // rfind from position 0 matches only at the start, so the crash case can leave open
            // what follows its bracket.
            EXPECT_EQ(why.rfind(c.said, 0), 0u) << c.name << ": " << why;
            EXPECT_EQ(why.find('\n'), std::string::npos) << c.name;
        }
    }
}

TEST(Sandbox, AModelComesBackWholeAndBrokenBytesAreRefused)
{
    plgconv::Model m;
    plgconv::Part p;
    p.name = "arm";
    p.parent = -1;
    p.pos = {1, 2, 3};
    p.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    p.keys = {0, 1, 2};
    p.faces = {{{0, 1, 2}, 0x1F0A}};
    m.parts = {p, p};
    // Both parts are copies of p, so a different parent is what tells the second from the first
    // after the round trip.
    m.parts[1].parent = 0;
    plgconv::Report r;
    r.input_kind = "1 mesh";
    r.in_faces = 2;
    r.notes = {"a note"};
    const std::string bytes = plgconv::pack_model(m, r);
    plgconv::Model back;
    plgconv::Report rb;
    // An assertion, not an expectation, since the lines below index into the unpacked parts.
    ASSERT_TRUE(plgconv::unpack_model(bytes, &back, &rb));
    ASSERT_EQ(back.parts.size(), 2u);
    EXPECT_EQ(back.parts[1].parent, 0);
    EXPECT_EQ(back.parts[0].name, "arm");
    EXPECT_EQ(back.parts[0].pos.z, 3);
    EXPECT_EQ(back.parts[0].faces[0].idx, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(back.parts[0].faces[0].color, 0x1F0A);
    EXPECT_EQ(rb.notes, r.notes);
    EXPECT_EQ(rb.in_faces, 2);
    // Cuts the packed bytes to nothing, to a few bytes, to half and to one byte short; even the
    // last must be refused.
    for (const size_t cut : {size_t{0}, size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
        plgconv::Model m2;
        plgconv::Report r2;
        EXPECT_FALSE(plgconv::unpack_model(bytes.substr(0, cut), &m2, &r2)) << cut;
    }
}

}  // namespace
