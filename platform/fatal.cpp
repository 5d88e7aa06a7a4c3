/*
 * Prints a last report and ends the process on an unhandled failure, a fatal signal or exhausted
 * memory. `installFatalHandlers` sets one hook for each of the three, and none of them returns.
 * They leave through `_Exit`, which runs no destructors or exit handlers; a terminate without an
 * exception gets there by way of SIGABRT.
 */
#include "platform/fatal.hpp"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "platform/call_trace.hpp"
#include "platform/failure.hpp"
#include "platform/stream.hpp"
#include "platform/system_call.hpp"

namespace tolvane {
namespace {

struct FatalSignal {
  int number;
  std::string_view line;
};

// Serves both to install the handlers and to find the line to print, so a new entry here is enough
// to cover another signal.
constexpr std::array fatalSignals{
    FatalSignal{SIGINT, "SIGINT: interrupted\n"},
    FatalSignal{SIGSEGV, "SIGSEGV: invalid memory access\n"},
    FatalSignal{SIGABRT, "SIGABRT: aborted\n"},
    FatalSignal{SIGFPE, "SIGFPE: arithmetic error\n"},
    FatalSignal{SIGILL, "SIGILL: illegal instruction\n"},
    FatalSignal{SIGBUS, "SIGBUS: bus error\n"},
    FatalSignal{SIGPIPE, "SIGPIPE: write to a pipe that nobody reads\n"},
};

/// A failing write is ignored: there is nowhere left to report it.
void writeToStderr(std::string_view text) noexcept { writeUnbuffered(STDERR_FILENO, text); }

[[noreturn]] void endWithSignal(int number) noexcept {
  writeCallTrace(writeToStderr);  // A std::function never allocates for a plain function.
  for (const FatalSignal& signal : fatalSignals) {
    if (signal.number == number) writeToStderr(signal.line);
  }
  std::_Exit(EXIT_FAILURE);
}

[[noreturn]] void endWithUnhandledFailure() noexcept {
  // Flushing is allowed here, unlike in the signal handler, and `_Exit` would otherwise drop the
  // buffered output.
  std::fflush(stdout);
  if (!std::current_exception()) std::abort();  // std::terminate was called for another reason.
  const auto [trace, typeName, message] = describeCurrentFailure();
  writeToStderr(trace + "Error: unhandled exception: " + message + " [" + typeName + "]\n");
  std::_Exit(EXIT_FAILURE);
}

// Must not return: `operator new` would then try the same allocation again, and call this again
// when it failed.
[[noreturn]] void endWithOutOfMemory() noexcept {
  printFlushed("out of memory\n");
  std::_Exit(EXIT_FAILURE);
}

void installSignalHandlers() {
  // A handler cannot run on the stack whose exhaustion raised SIGSEGV, so it gets this one. It is
  // static because it must outlast this function. `sigaltstack` sets it for the calling thread
  // only.
  static constinit std::array<char, std::size_t{64} * 1024> handlerStack{};
  const stack_t stack{.ss_sp = handlerStack.data(), .ss_flags = 0, .ss_size = handlerStack.size()};
  checked(::sigaltstack(&stack, nullptr));

  struct sigaction action {};
  action.sa_handler = endWithSignal;
  // Without this flag the handlers would ignore the alternative stack.
  action.sa_flags = SA_ONSTACK;
  ::sigfillset(&action.sa_mask);  // The first signal's report is not interrupted by a second one.
  for (const FatalSignal& signal : fatalSignals) checked(::sigaction(signal.number, &action, nullptr));
}

}  // namespace

void installFatalHandlers() {
  std::set_terminate(endWithUnhandledFailure);
  std::set_new_handler(endWithOutOfMemory);
  installSignalHandlers();
}

}  // namespace tolvane
