// Every program answers --help with its usage, the PC's settings and where to
// read more, and --version with its version, both with status 0; a value
// switch without a usable value is warned about in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/host/settings.h"
#include "run.h"

namespace {

// Runs the built programs through e2e::run and checks their exit status and the text they print.
// Both suites work alike: gtest makes one test of each row in the table after the test body, and
// the body reads its row with GetParam(). Program rows drive the --help and --version runs;
// BadValue rows drive demo with a faulty switch.
struct Program {
    const char* name;
    const char* path;
    bool pc_settings;  // runs on the Linux host and prints its settings; else only its own
};

// gtest finds this by argument-dependent lookup, so it must stay in Program's namespace; failure
// messages then show the name.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class Help : public ::testing::TestWithParam<Program> {};

TEST_P(Help, UsageSettingsAndVersion)
{
    const Program p = GetParam();
    const e2e::RunResult help = e2e::run(e2e::program(p.path), {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    // With start position 0, rfind can match only at offset 0, so the output must begin with this
    // text.
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.name, 0), 0u) << help.out;
    for (const char* part : {"--help, --version", "README.md"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << " missing in:\n" << help.out;
    // The settings' table, whole, or nothing of it: a line for each setting.
    for (const pc::SettingInfo& info : pc::setting_table())
        EXPECT_EQ(help.out.find(std::string("\n  DESKVR_") + info.name + " ") != std::string::npos, p.pc_settings)
            << info.name << " in:\n" << help.out;
    EXPECT_EQ(help.out.find(pc::settings_help()) != std::string::npos, p.pc_settings) << help.out;
    EXPECT_EQ(help.out.find("--print-config") != std::string::npos, p.pc_settings) << help.out;

    const e2e::RunResult version = e2e::run(e2e::program(p.path), {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind(std::string(p.name) + " (deskvr) ", 0), 0u) << version.out;
}

// The last argument turns each row's name into the test's name, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Programs, Help,
                         ::testing::Values(Program{"demo", "demo/demo", true}, Program{"hand", "hand/hand", true},
                                           Program{"glovebox", "tools/glovebox/glovebox", false},
                                           Program{"makelogo", "tools/logo/makelogo", false},
                                           Program{"makemodels", "tools/makemodels/makemodels", false},
                                           Program{"padmap", "tools/padmap/padmap", false}),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

struct BadValue {
    std::vector<std::string> args;
    const char* warning;
};

void PrintTo(const BadValue& b, std::ostream* os) { *os << b.warning; }

class DemoBadValue : public ::testing::TestWithParam<BadValue> {};

TEST_P(DemoBadValue, IsWarnedAboutInOneLine)
{
    e2e::RunOptions o;
    o.cwd = e2e::fresh_dir("bad-value");
    std::filesystem::copy(e2e::source_dir() + "/worlds", o.cwd, std::filesystem::copy_options::recursive);
    // Quits and answers the prompt with yes, so that demo ends by itself.
    o.script = "key q\nkey y\n";
    std::vector<std::string> args = GetParam().args;
    const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), args, o);
    EXPECT_EQ(r.status, 0) << r.err;
    // The newline is part of the search: an expected "read as 0" is not met by a line that goes on
    // as "read as 0.5".
    EXPECT_NE(r.err.find(std::string(GetParam().warning) + "\n"), std::string::npos) << r.err;
}

// The leading part that parses is expected to count: "7x" gives 7, "1.5.2" gives 1.5, "abc" gives
// 0. "-c" stands last, so no value follows it.
INSTANTIATE_TEST_SUITE_P(
    Switches, DemoBadValue,
    ::testing::Values(BadValue{{"-s", "abc", "cube.plg"}, "Switch '-s': 'abc' is not a number; read as 0"},
                      BadValue{{"-e", "7x", "cube.plg"}, "Switch '-e': '7x' is not a whole number; read as 7"},
                      BadValue{{"cube.plg", "-c"}, "Switch '-c' ignored: it needs a value"},
                      BadValue{{"/Scale", "1.5.2", "cube.plg"}, "Switch '/Scale': '1.5.2' is not a number; read as 1.5"}));

}  // namespace
