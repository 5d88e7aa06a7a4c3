/*
 * Runs small suites in child processes and compares exit code, standard output and standard error
 * as one value. Most tests hand a function and some environment switches to runSuite, which sets
 * up the runner in the child, runs the cases inside the suite "sample" and exits with the runner's
 * result. The expected texts are joined from shared constants, so a change in the report's layout
 * shows up in several tests at once.
 */
#include "selfcheck/check_runner.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "platform/call_trace.hpp"
#include "platform/failure.hpp"
#include "platform/fatal.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

// The value 0 turns colour off too: it is the variable's presence that counts.
const std::string noColor = "SELFCHECK_NO_COLOR=0";
const std::string trace = traceback + "check_runner_test.cpp module\n";
const std::string header = "\n[Suite] sample\n";
const std::string styledHeader = "\x1b[1m\x1b[34m\n[Suite] \x1b[0msample\n\x1b[0m";

/// Runs a suite "sample" with these cases as the self-check would.
Outcome runSuite(const std::function<void()>& cases, std::vector<std::string> switches) {
  const auto program = [&] {
    installFatalHandlers();
    initCheckRunner();
    const CallFrame frame{"module"};
    startSuite("sample");
    cases();
    // Returning would end the child with 0, so the result has to leave through exit. It counts
    // failed cases, not failed checks: two false checks in "bad" give 1.
    std::exit(static_cast<int>(programResult()));
  };
  return inChild(program, std::move(switches));
}

void twoFalseChecksThenAPass() {
  runCase("bad", [] {
    // The listed values are printed as given, whatever their part in the failure.
    checkCondition(false, "first", {{"f(x)", true}, {"false", false}});
    checkCondition(true, "holds");
    checkCondition(false, "second");
  });
  runCase("good", [] { checkCondition(true, "holds", {{"true", true}}); });
}
const std::string firstReport = "    first\n    f(x) was true\n    false was false\n";
const std::string bothReports = firstReport + "    second\n";

TEST(CheckRunner, TheLevelSelectsResultLinesOnly) {
  const std::string all = "  [FAILED] bad\n  [OK] good\n";
  // The level must match exactly. Another case, a leading space or a further character selects the
  // full output, as an empty value does.
  const TextPairs cases{
      {"PRINT_ALL", all},   {"PRINT_FAILURES", "  [FAILED] bad\n"},
      {"PRINT_NONE", ""},   {"", all},
      {"print_none", all},  {" PRINT_NONE", all},
      {"PRINT_NONE2", all},
  };
  for (const auto& [level, resultLines] : cases) {
    EXPECT_EQ(runSuite(twoFalseChecksThenAPass, {noColor, "SELFCHECK_OUTPUT_LVL=" + level}),
              (Outcome{1, header + bothReports + resultLines}))
        << level;
  }
}

TEST(CheckRunner, ColourIsOnByDefaultEvenIntoAFile) {
  const auto everyStatus = [] {
    twoFalseChecksThenAPass();
    testDone("left out", CaseStatus::SKIPPED, /*indent=*/false);
  };
  // This switch has one letter too many, so colour stays on. The skipped case lacks the two
  // leading spaces because it is reported without indent.
  EXPECT_EQ(runSuite(everyStatus, {"SELFCHECK_NO_COLORS=1"}),
            (Outcome{1, styledHeader + bothReports +
                            "\x1b[1m\x1b[31m  [FAILED] \x1b[0mbad\n\x1b[0m"
                            "\x1b[1m\x1b[32m  [OK] \x1b[0mgood\n\x1b[0m"
                            "\x1b[1m\x1b[33m[SKIPPED] \x1b[0mleft out\n\x1b[0m"}));
}

void raisingCases() {
  // A checkpoint lasts no longer than its case: the report of the next case shows "got this far"
  // alone.
  runCase("leaves a message", [] { checkpoint("never shown"); });
  runCase("ours", [] {
    checkpoint("got this far");
    const CallFrame frame{"raiser"};
    throw KeyError{"lost"};
  });
  runCase("standard", [] {
    checkCondition(false, "false first");
    throw std::out_of_range{"too far"};
  });
  // A thrown int carries no text, so the report ends after the colon.
  runCase("no message", [] { throw 7; });
}
const std::string untilFirstRaise = header + "  [OK] leaves a message\n" + trace +
                                    "check_runner_test.cpp raiser\n\n    got this far\n    Unhandled exception: lost\n";

TEST(CheckRunner, AnyExceptionFailsOnlyItsCase) {
  EXPECT_EQ(runSuite(raisingCases, {noColor}),
            (Outcome{3, untilFirstRaise + "  [FAILED] ours\n" +  //
                            "    false first\n" + trace + "\n    Unhandled exception: too far\n  [FAILED] standard\n" +
                            trace + "\n    Unhandled exception: \n  [FAILED] no message\n"}));
}

TEST(CheckRunner, TheAbortSwitchEndsTheRunAtTheFirstReport) {
  // The switch works by presence as well, with an empty value or with 0. The run ends right after
  // the report, before the [FAILED] line of that case is written.
  EXPECT_EQ(runSuite(twoFalseChecksThenAPass, {"SELFCHECK_ABORT_ON_ERROR="}), (Outcome{1, styledHeader + firstReport}));
  EXPECT_EQ(runSuite(raisingCases, {noColor, "SELFCHECK_ABORT_ON_ERROR=0"}), (Outcome{1, untilFirstRaise}));
}

TEST(CheckRunner, AFatalSignalIsNotCaughtAndLosesNoStyledText) {
  // The handler ends the child with 1 and writes its trace to standard error; no result line for
  // the case follows.
  EXPECT_EQ(runSuite([] { runCase("crashes", [] { std::raise(SIGBUS); }); }, {}),
            (Outcome{1, styledHeader, trace + "SIGBUS: bus error\n"}));
}

TEST(CheckRunner, OnlyStyledLinesRaiseWhenTheOutputIsFull) {
  const auto intoFullDevice = [] {
    // /dev/full can be opened, but writes to it fail for lack of space. The header went out before
    // the switch, so it still reaches the collected output.
    ASSERT_NE(std::freopen("/dev/full", "w", stdout), nullptr);
    std::cerr << failureOf([] { runCase("good", [] {}); });
  };
  EXPECT_EQ(runSuite(intoFullDevice, {noColor}), (Outcome{0, header, "no failure"}));
  EXPECT_EQ(runSuite(intoFullDevice, {}), (Outcome{0, styledHeader, "IOError: cannot write string to file"}));
}

}  // namespace
}  // namespace tolvane::test
