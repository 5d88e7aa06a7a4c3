#include "platform/stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

TEST(PrintFlushed, LosesNothingWhenASignalInterruptsABlockedWrite) {
  const auto program = [] {
    // Standard output becomes a full pipe, which only the signal handler empties.
    static std::array<int, 2> ends{};
    static std::string filling;
    ASSERT_EQ(::pipe(ends.data()), 0);
    filling.resize(static_cast<std::size_t>(::fcntl(ends[1], F_GETPIPE_SZ)));
    ASSERT_TRUE(writeUnbuffered(ends[1], filling));
    ::dup2(ends[1], STDOUT_FILENO);

    struct sigaction makeRoom {};
    makeRoom.sa_handler = [](int) { std::ignore = ::read(ends[0], filling.data(), filling.size()); };
    ::sigaction(SIGALRM, &makeRoom, nullptr);
    const itimerval soon{{0, 0}, {0, 20'000}};
    ::setitimer(ITIMER_REAL, &soon, nullptr);

    ASSERT_TRUE(printFlushed("kept"));
    std::string received(4, '\0');
    ASSERT_EQ(::read(ends[0], received.data(), received.size()), 4);
    EXPECT_EQ(received, "kept");
  };
  EXPECT_EQ(inChild(program), Outcome{});
}

}  // namespace
}  // namespace tolvane::test
