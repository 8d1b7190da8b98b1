// The README's first run: demo in worlds/ with the words of sample.args and
// the default simulated glove shows the glove's hand within its first second.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"

namespace {

TEST(FirstRun, TheSampleWorldShowsTheHandWithinASecond)
{
    const std::string worlds = e2e::source_dir() + "/worlds";
    std::istringstream words(e2e::read_file(worlds + "/sample.args"));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    ASSERT_FALSE(args.empty());
    const std::string dir = e2e::fresh_dir("first-run");
    std::filesystem::copy(worlds, dir, std::filesystem::copy_options::recursive);
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = "wait 1000\nsnap " + dir + "/first.png\nkey q\nkey y\n";
    const e2e::RunResult r = e2e::run(e2e::program("demo/demo"), args, o);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string message;
    EXPECT_TRUE(e2e::matches_expected(dir + "/first.png", "first-run-hand", &message)) << message;
}

}  // namespace
