// The host's one place for signals: ending signals run the restorers and
// then end the process as they would have; a broken pipe and the file-size
// limit (inside a save) are errors of the write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/linux/signals.h"

namespace {

void say_restored()
{
    const char text[] = "restored\n";
    (void)!write(STDERR_FILENO, text, sizeof text - 1);
}

TEST(SignalsDeathTest, EndingSignalsRestoreFirstThenEndAsByDefault)
{
    for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGXFSZ}) {
        EXPECT_EXIT(
            {
                pc::add_restorer(say_restored);
                raise(sig);
            },
            ::testing::KilledBySignal(sig), "restored")
            << strsignal(sig);
    }
}

void say_exit_handler()
{
    const char text[] = "exit handler\n";
    (void)!write(STDERR_FILENO, text, sizeof text - 1);
}

void caught_then_ended(int sig)
{
    const int fd = pc::catch_end_signals();
    std::atexit(say_exit_handler);
    raise(sig);
    // Still running: the wait's descriptor says so, and the signal is noted.
    struct pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || pc::end_signal() != sig) std::_Exit(1);
    pc::end_if_asked();
    std::_Exit(2);
}

// Caught for the program's thread, SIGHUP, SIGINT and SIGTERM wake its wait
// and end it through its exit handlers with 128 + n; a second one before the
// program saw the first ends the process at once, restored.
TEST(SignalsDeathTest, AskedToEndTheProgramEndsThroughItsExitHandlers)
{
    for (int sig : {SIGHUP, SIGINT, SIGTERM})
        EXPECT_EXIT(caught_then_ended(sig), ::testing::ExitedWithCode(128 + sig), "exit handler") << strsignal(sig);
    EXPECT_EXIT(
        {
            (void)pc::catch_end_signals();
            pc::add_restorer(say_restored);
            raise(SIGTERM);
            raise(SIGTERM);
            std::_Exit(2);
        },
        ::testing::KilledBySignal(SIGTERM), "restored");
}

TEST(Signals, ABrokenPipeIsAnErrorOfTheWrite)
{
    pc::install_signal_handlers();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
}

TEST(SignalsDeathTest, TheFileSizeLimitFailsAWriteOnlyInsideASave)
{
    const std::string path = ::testing::TempDir() + "signals-test-" + std::to_string(getpid());
    const auto write_past_limit = [&](bool in_save) {
        struct rlimit lim {16, 16};
        setrlimit(RLIMIT_FSIZE, &lim);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char data[32] = {};
        ssize_t n = 0;
        if (in_save) {
            const pc::FileSizeErrors scope;
            n = write(fd, data, sizeof data);
            n = write(fd, data, sizeof data);
        } else {
            pc::install_signal_handlers();
            n = write(fd, data, sizeof data);
            n = write(fd, data, sizeof data);
        }
        _exit(n == -1 && errno == EFBIG ? 0 : 1);
    };
    EXPECT_EXIT(write_past_limit(true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(write_past_limit(false), ::testing::KilledBySignal(SIGXFSZ), "");
    unlink(path.c_str());
}

}  // namespace
