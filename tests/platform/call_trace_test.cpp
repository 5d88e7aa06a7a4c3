/*
 * Checks how the stack of live `CallFrame` objects is printed, limited and kept by a failure.
 * `traceAtDepth` nests a chosen number of frames and `levels` builds the lines expected for them.
 * Cases that end the process run in a child, whose exit code and output are compared.
 */
#include "platform/call_trace.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

std::string traceAtDepth(std::size_t depth, std::size_t level = 1) {
  const std::string name = "level" + std::to_string(level);
  const CallFrame frame{name.c_str()};
  // The trace is taken at the deepest level, while the frames of all outer levels are still alive.
  return level == depth ? withoutLineNumbers(callTrace()) : traceAtDepth(depth, level + 1);
}

std::string levels(int first, int last) {
  std::string lines;
  for (int level = first; level <= last; ++level) lines += "call_trace_test.cpp level" + std::to_string(level) + '\n';
  return lines;
}

TEST(CallTrace, ShowsAtMost128Frames) {
  EXPECT_EQ(traceAtDepth(128), traceback + levels(1, 128));
  // The first 31 and the last 96 frames remain, which with the line for the gap makes 128 lines.
  // Of 129 frames, 32 and 33 are left out.
  EXPECT_EQ(traceAtDepth(129), traceback + levels(1, 31) + "(2 calls omitted) ...\n" + levels(34, 129));
}

TEST(CallTrace, DepthOf2000EndsTheProcess) {
  EXPECT_EQ(inChild([] { traceAtDepth(1999); }), Outcome{});

  // Here 2000 - 31 - 96 = 1873 frames are left out, so the tail starts at 1905.
  const std::string trace = traceback + levels(1, 31) + "(1873 calls omitted) ...\n" + levels(1905, 2000);
  const auto printAndRecurse = [] {
    std::fputs("still buffered", stdout);
    traceAtDepth(2000);
  };
  EXPECT_EQ(inChild(printAndRecurse), (Outcome{1, "still buffered", trace + "Stack overflow\n"}));
}

void raiseFromKnownPositions();

TEST(CallTrace, AFailureKeepsTheTraceOfItsRaiseInColumns) {
  try {
    raiseFromKnownPositions();
    FAIL();
  } catch (const Exception& failure) {
    // Names start after 25 characters, and a position that is itself 25 wide pushes its name one
    // further. A `#line` number applies to the very next line, so nothing may be inserted between
    // a directive below and its frame.
    EXPECT_EQ(failure.trace(), traceback +
                                   "short.cpp(7)             outer\n"
                                   "twenty_four_wide.cpp(10) fits\n"
                                   "twenty_five_wide.cpp(100) sticksOut\n"
                                   "                         nowhere\n");
    // Unwinding has already removed the frames, so just the heading is left here, while the
    // failure still holds its own copy.
    EXPECT_EQ(callTrace(), traceback);
  }
}

// Last in the file, because it renumbers the lines.
void raiseFromKnownPositions() {
#line 7 "some/folder/short.cpp"
  const CallFrame outer{"outer"};
#line 10 "twenty_four_wide.cpp"
  const CallFrame fits{"fits"};
#line 100 "twenty_five_wide.cpp"
  const CallFrame sticksOut{"sticksOut"};
  const CallFrame nowhere{"nowhere", std::source_location{}};
  throw KeyError{"any"};
}

}  // namespace
}  // namespace tolvane::test
