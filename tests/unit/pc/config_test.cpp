// The settings file: read with the environment over it, every bad line
// reported once with its file and line, the window's place written back
// without touching the user's lines, and the host's switches taken out of
// the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/host/settings.h"
#include "pc/linux/config.h"

namespace {

std::string temp_folder(const std::string& name)
{
    const std::string dir = std::filesystem::temp_directory_path() /
                            ("deskvr-config-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SettingsFile, EveryNameOfTheTableIsItsLowerCaseAndTheFileSetsIt)
{
    struct Case {
        const char* line;
        bool (*holds)(const pc::Settings&);
    };
    const Case cases[] = {
        {"video = headless", [](const pc::Settings& s) { return s.video == pc::Settings::Video::headless; }},
        {"scale = 3", [](const pc::Settings& s) { return s.scale == 3; }},
        {"filter = smooth", [](const pc::Settings& s) { return s.filter == pc::Settings::Filter::smooth; }},
        {"com1 = pty", [](const pc::Settings& s) { return s.com[0] == "pty"; }},
        {"com2 = /dev/ttyUSB0", [](const pc::Settings& s) { return s.com[1] == "/dev/ttyUSB0"; }},
        {"lpt1 = none", [](const pc::Settings& s) { return s.lpt1 == "none"; }},
        {"glove = mouse", [](const pc::Settings& s) { return s.glove == "mouse"; }},
        {"script = tour.txt", [](const pc::Settings& s) { return s.script == "tour.txt"; }},
        {"timeout = 30", [](const pc::Settings& s) { return s.timeout_s == 30; }},
        {"clock = virtual", [](const pc::Settings& s) { return s.clock == pc::Settings::Clock::virtual_time; }},
        {"stereo = sbs", [](const pc::Settings& s) { return s.stereo == pc::Settings::Stereo::sbs; }},
        {"worlds = /a:/b/c", [](const pc::Settings& s) { return s.worlds == std::vector<std::string>{"/a", "/b/c"}; }},
        {"captures = /tmp/shots", [](const pc::Settings& s) { return s.captures == "/tmp/shots"; }},
        {"record = webm", [](const pc::Settings& s) { return s.record == pc::Settings::Record::webm; }},
        {"screenshot = page", [](const pc::Settings& s) { return s.screenshot == pc::Settings::Screenshot::page; }},
    };
    ASSERT_EQ(std::size(cases), pc::setting_table().size()) << "a case for every setting";
    const std::string dir = temp_folder("names");
    for (const Case& c : cases) {
        write(dir + "/deskvr.conf", std::string("# a comment\n") + c.line + "\n");
        pc::Settings s;
        testing::internal::CaptureStderr();
        pc::read_settings_file(dir + "/deskvr.conf", true, &s);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.line;
        EXPECT_TRUE(c.holds(s)) << c.line;
    }
    // What --print-config prints reads back as the same settings.
    pc::Settings all;
    std::string file;
    for (const Case& c : cases) file += std::string(c.line) + "\n";
    write(dir + "/deskvr.conf", file);
    pc::read_settings_file(dir + "/deskvr.conf", true, &all);
    all.window = {800, 600, 10, 20, true, true};
    write(dir + "/again.conf", all.as_file_text());
    pc::Settings again;
    pc::read_settings_file(dir + "/again.conf", true, &again);
    EXPECT_EQ(again.as_file_text(), all.as_file_text());
    EXPECT_EQ(again.window, all.window);
}

TEST(SettingsFile, EachBadLineIsReportedOnceWithItsFileAndLineAndTheRestIsRead)
{
    const std::string dir = temp_folder("bad");
    const std::string path = dir + "/deskvr.conf";
    write(path,
          "glove = mouse\n"          // 1
          "just words\n"             // 2: not name = value
          "scale = 99\n"             // 3: out of range
          "colour = red\n"           // 4: no such setting
          "timeout = 30\n"           // 5
          "[window]\n"               // 6
          "width = wide\n"           // 7
          "fullscreen = yes\n"       // 8
          "[sound]\n"                // 9: no such section
          "volume = 3\n");           // 10
    pc::Settings s;
    testing::internal::CaptureStderr();
    pc::read_settings_file(path, true, &s);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.glove, "mouse");
    EXPECT_EQ(s.timeout_s, 30);
    EXPECT_EQ(s.scale, 0);
    EXPECT_TRUE(s.window.fullscreen);
    EXPECT_EQ(s.window.width, 0);
    for (int line : {2, 3, 4, 7, 10})
        EXPECT_NE(err.find(path + ":" + std::to_string(line) + ": "), std::string::npos) << line << ":\n" << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 5) << "one line each:\n" << err;
}

const char* fake_lookup(const char* name)
{
    return std::string(name) == "DESKVR_GLOVE" ? "still" : nullptr;
}

TEST(SettingsFile, TheEnvironmentBeatsTheFileAndTheFileBeatsTheDefault)
{
    const std::string dir = temp_folder("order");
    write(dir + "/deskvr.conf", "glove = mouse\nstereo = sbs\n");
    pc::Settings s;
    pc::read_settings_file(dir + "/deskvr.conf", true, &s);
    s = pc::Settings::parse(fake_lookup, s);
    EXPECT_EQ(s.glove, "still") << "the environment's";
    EXPECT_EQ(s.stereo, pc::Settings::Stereo::sbs) << "the file's";
    EXPECT_EQ(s.filter, pc::Settings::Filter::sharp) << "the default";
}

TEST(SettingsFile, TheWindowsPlaceReplacesOnlyItsSectionAndTheFolderIsMade)
{
    const std::string dir = temp_folder("window");
    const std::string path = dir + "/made/deskvr/deskvr.conf";
    const pc::Settings::Window first{960, 720, 40, 30, true, false};
    ASSERT_TRUE(pc::remember_window(path, first));
    pc::Settings s;
    pc::read_settings_file(path, true, &s);
    EXPECT_EQ(s.window, first);

    // The user's lines, comments and all, stay; the old section goes.
    write(path, "; mine\nglove = mouse   ; the mouse\n\n[window]\nwidth = 1\nheight = 1\n");
    const pc::Settings::Window second{1280, 960, -5, 7, true, true};
    ASSERT_TRUE(pc::remember_window(path, second));
    const std::string text = read(path);
    EXPECT_EQ(text.rfind("; mine\nglove = mouse   ; the mouse\n\n[window]\n", 0), 0u) << text;
    EXPECT_EQ(text.find("width = 1\n"), std::string::npos) << text;
    pc::Settings t;
    pc::read_settings_file(path, true, &t);
    EXPECT_EQ(t.window, second);
    EXPECT_EQ(t.glove, "mouse");
    // The same place again leaves the file as it is.
    const auto written = std::filesystem::last_write_time(path);
    ASSERT_TRUE(pc::remember_window(path, second));
    EXPECT_EQ(std::filesystem::last_write_time(path), written);
}

TEST(SettingsFile, AFileThatIsNotThereIsNoErrorUnlessNamed)
{
    const std::string dir = temp_folder("missing");
    pc::Settings s;
    testing::internal::CaptureStderr();
    pc::read_settings_file(dir + "/none.conf", false, &s);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    pc::read_settings_file(dir + "/none.conf", true, &s);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(dir + "/none.conf: "), std::string::npos);
    testing::internal::CaptureStderr();
    pc::read_settings_file(dir, true, &s);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is a directory"), std::string::npos);
}

TEST(HostSwitches, AreTakenOutOfTheCommandLine)
{
    std::vector<std::string> words = {"demo", "-3", "--config", "my.conf", "cube.plg", "--fullscreen", "--print-config"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    pc::HostSwitches sw;
    std::string error;
    ASSERT_TRUE(pc::take_host_switches(argc, argv.data(), &sw, &error)) << error;
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "-3");
    EXPECT_STREQ(argv[2], "cube.plg");
    EXPECT_EQ(argv[3], nullptr);
    EXPECT_EQ(sw.config, "my.conf");
    EXPECT_TRUE(sw.fullscreen);
    EXPECT_TRUE(sw.print_config);
    EXPECT_EQ(pc::settings_file_path(sw), "my.conf");

    std::vector<std::string> bad = {"hand", "--config"};
    std::vector<char*> bad_argv = {bad[0].data(), bad[1].data(), nullptr};
    int bad_argc = 2;
    pc::HostSwitches none;
    EXPECT_FALSE(pc::take_host_switches(bad_argc, bad_argv.data(), &none, &error));
    EXPECT_NE(error.find("--config"), std::string::npos);
}

}  // namespace
