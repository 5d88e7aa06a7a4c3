#include "platform/stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

TEST(PrintFlushed, LosesNothingWhenSignalsInterruptABlockedWrite) {
  // The first write finds the pipe full and takes nothing; the next ones take only a part of the text.
  static constexpr int capacity = 64 * 1024;
  const std::string filling(capacity, '-');
  const std::string text = repeat("abc", capacity);
  const auto program = [&] {
    // Standard output becomes a pipe that only the signal handler empties, into standard error.
    static std::array<int, 2> ends{};
    ASSERT_EQ(::pipe(ends.data()), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETPIPE_SZ, capacity), capacity);
    ASSERT_TRUE(writeUnbuffered(ends[1], filling));
    ::dup2(ends[1], STDOUT_FILENO);

    struct sigaction makeRoom {};
    makeRoom.sa_handler = [](int) {
      const int error = errno;
      ::splice(ends[0], nullptr, STDERR_FILENO, nullptr, capacity, SPLICE_F_NONBLOCK);
      errno = error;
    };
    ::sigaction(SIGALRM, &makeRoom, nullptr);
    const itimerval often{{0, 20'000}, {0, 20'000}};
    ::setitimer(ITIMER_REAL, &often, nullptr);

    const bool taken = printFlushed(text);
    std::raise(SIGALRM);  // Passes on what is still in the pipe.
    ASSERT_TRUE(taken);
  };
  EXPECT_TRUE(inChild(program) == (Outcome{0, "", filling + text}));
}

}  // namespace
}  // namespace tolvane::test
