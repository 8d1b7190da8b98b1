// What a test needs of its process that not every build has: a process of
// its own (GoogleTest's death tests, which fork), and the error stream caught
// into a string. Where the build has neither (the browser build, under
// node) such a test is skipped and says why.
#pragma once

#include <cstdio>

#include <gtest/gtest.h>

// Runs the statement in a process of its own and expects it to end with
// `code`.
// SKIP_UNLESS_OWN_PROCESSES() skips a test that starts processes itself.
#if GTEST_HAS_DEATH_TEST
#define EXPECT_EXIT_CODE_IN_OWN_PROCESS(code, ...) EXPECT_EXIT(__VA_ARGS__, ::testing::ExitedWithCode(code), "")
#define SKIP_UNLESS_OWN_PROCESSES()
#else
#define EXPECT_EXIT_CODE_IN_OWN_PROCESS(code, ...) \
    GTEST_SKIP() << "needs a process of its own, which this build cannot make; "
#define SKIP_UNLESS_OWN_PROCESSES() GTEST_SKIP() << "needs processes of its own, which this build cannot make"
#endif

// Whether ::testing::internal::CaptureStderr() catches what is written to
// stderr (it redirects the descriptor, which a build may not let it do).
inline bool stderr_can_be_captured()
{
    static const bool works = [] {
        ::testing::internal::CaptureStderr();
        std::fputs("probe", stderr);
        std::fflush(stderr);
        return ::testing::internal::GetCapturedStderr() == "probe";
    }();
    return works;
}
#define SKIP_UNLESS_STDERR_CAN_BE_CAPTURED() \
    if (!stderr_can_be_captured()) GTEST_SKIP() << "this build cannot catch the error stream"
