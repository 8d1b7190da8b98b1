// A test's own empty folder under the system's temporary folder, named after
// the kind of test, the run's seed and the test, so that tests running at
// the same time never share one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::filesystem::path scratch_dir(const std::string& kind)
{
    const ::testing::UnitTest* run = ::testing::UnitTest::GetInstance();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      (kind + "-" + std::to_string(run->random_seed()) + "-" +
                                       run->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
