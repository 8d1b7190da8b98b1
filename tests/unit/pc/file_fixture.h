// A folder of its own for each test of saves and opens, in standard C++
// only, so that the portable file services are tested with it too.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "pc/savefile.h"

class FileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / ("file-test-" + std::string(info->test_suite_name()) + "-" +
                                                        info->name() + "-" + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    static void write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    // Saves `text` to `p`; `keep` false abandons the save half-way.
    static bool save(const std::string& p, const std::string& text, bool keep = true)
    {
        pc::SaveFile* s = pc::save_start(p.c_str(), true);
        if (!s) return false;
        std::fputs(text.c_str(), pc::save_stream(s));
        return pc::save_finish(s, keep);
    }

    std::filesystem::path dir;
};
