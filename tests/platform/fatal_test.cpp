/*
 * Checks what a program leaves behind when it dies: exit code 1, its flushed standard output, and
 * a trace with the reason. `inProgram` runs each body in a child that has the fatal handlers
 * installed and one frame open, and the resulting `Outcome` is compared whole. The causes range
 * from uncaught exceptions and signals to an exhausted stack or heap.
 */
#include "platform/fatal.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

#include "platform/call_trace.hpp"
#include "platform/failure.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

const std::string trace = traceback + "fatal_test.cpp program\n";

Outcome inProgram(const std::function<void()>& body) {
  return inChild([&] {
    // Installed inside the child, so the test process keeps its own handlers.
    installFatalHandlers();
    const CallFrame frame{"program"};
    body();
  });
}

TEST(FatalEnd, UnhandledFailure) {
  const auto printAndRaise = [] {
    std::fputs("still buffered", stdout);
    const CallFrame frame{"raiser"};
    throw JsonParsingError{"no good"};
  };
  EXPECT_EQ(inProgram(printAndRaise),
            (Outcome{1, "still buffered",
                     trace + "fatal_test.cpp raiser\nError: unhandled exception: no good [JsonParsingError]\n"}));
}

TEST(FatalEnd, UnhandledForeignException) {
  // A noexcept function stops the unwinding inside the frame, as the lack of any handler does in a real program.
  const auto unhandled = [](auto exception) {
    // `rethrow_exception` makes the exception the current one when `std::terminate` runs, so the
    // report can name its type.
    return inProgram([&]() noexcept { std::rethrow_exception(std::make_exception_ptr(exception)); });
  };
  EXPECT_EQ(unhandled(std::out_of_range{"too far"}),
            (Outcome{1, "", trace + "Error: unhandled exception: too far [std::out_of_range]\n"}));
  // An int carries no message, which leaves two spaces before the type.
  EXPECT_EQ(unhandled(7), (Outcome{1, "", trace + "Error: unhandled exception:  [int]\n"}));
  // With no current exception there is nothing to describe, and the end is reported as the abort
  // signal.
  EXPECT_EQ(inProgram(std::terminate), (Outcome{1, "", trace + "SIGABRT: aborted\n"}));
}

TEST(FatalEnd, EachSignalIsNamed) {
  const std::vector<std::pair<int, std::string>> cases{
      {SIGINT, "SIGINT: interrupted\n"},
      {SIGSEGV, "SIGSEGV: invalid memory access\n"},
      {SIGABRT, "SIGABRT: aborted\n"},
      {SIGFPE, "SIGFPE: arithmetic error\n"},
      {SIGILL, "SIGILL: illegal instruction\n"},
      {SIGBUS, "SIGBUS: bus error\n"},
      {SIGPIPE, "SIGPIPE: write to a pipe that nobody reads\n"},
  };
  for (const auto& row : cases) {
    // Each signal gets a child of its own, since handling it ends the process.
    EXPECT_EQ(inProgram([&] { std::raise(row.first); }), (Outcome{1, "", trace + row.second}));
  }
}

int exhaustStack(int depth) {
  const volatile int kept = depth;  // Read after the call, so that the recursion cannot become a loop.
  // Starting from 0 the depth just grows, so the stack runs out long before the first branch is
  // taken: even frames of 16 bytes fill 1 MiB after 65,536 calls.
  return depth < 0 ? 0 : exhaustStack(depth + 1) + kept;
}

TEST(FatalEnd, ExhaustedMachineStack) {
  const auto recurse = [] {
    // A limit of 1 MiB makes the overflow come quickly. The report can appear only if the signal
    // handler runs on a separate stack.
    const rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_STACK, &limit);
    std::exit(exhaustStack(0));
  };
  EXPECT_EQ(inProgram(recurse), (Outcome{1, "", trace + "SIGSEGV: invalid memory access\n"}));
}

TEST(FatalEnd, MemoryRunningOut) {
#ifdef TOLVANE_SANITIZED
  GTEST_SKIP() << "AddressSanitizer ends the process itself when memory runs out";
#endif
  const auto hoard = [] {
    std::fputs("still buffered\n", stdout);
    // Capping the address space at 64 MiB makes an allocation fail early instead of draining the
    // machine.
    const rlimit limit{64 << 20, 64 << 20};
    ::setrlimit(RLIMIT_AS, &limit);
    // Strings of 1000 characters are too long to be stored in place, so each one takes heap memory
    // until an allocation fails.
    for (std::vector<std::string> kept;;) kept.emplace_back(1000, 'x');
  };
  // This message follows the buffered text on standard output, and no trace is printed.
  EXPECT_EQ(inProgram(hoard), (Outcome{1, "still buffered\nout of memory\n", ""}));
}

}  // namespace
}  // namespace tolvane::test
