// The check runner: it runs cases, writes every byte of the report on standard output, and counts the failed cases.
//
// A suite calls `startSuite`, then `runCase` for each case; a case body calls `checkCondition` for each check.
// The runner's state belongs to the process and is meant for one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tolvane {

enum class CaseStatus { OK, FAILED, SKIPPED };

/// Which result lines are printed. Suite headers and failure reports always are.
enum class ReportLevel { PRINT_ALL, PRINT_FAILURES, PRINT_NONE };

/// An operand of a check's comparison, which a false check shows as "EXPRESSION was VALUE".
struct Operand {
  std::string_view expression;
  bool value;
};

/// Reads the three switches from the environment; call it once, before any suite.
///
/// - SELFCHECK_OUTPUT_LVL: the exact name of a `ReportLevel`; anything else means PRINT_ALL.
/// - SELFCHECK_ABORT_ON_ERROR: when present, the first failure report ends the process with status 1.
/// - SELFCHECK_NO_COLOR: when present, no colour codes are written; otherwise they are, terminal or not.
void initCheckRunner();

/// Prints a suite's header. Raises `IOError` when colour is on and standard output does not take it.
void startSuite(std::string_view name);

/// The case frame: runs the body, then `testDone`. Any exception that leaves the body is reported with its call trace
/// and its message, fails the case, and goes no further.
void runCase(std::string_view name, const std::function<void()>& body);

/// The check step. When the condition is false, reports the message and a line for each operand; the case goes on.
void checkCondition(bool condition, std::string_view message, std::initializer_list<Operand> operands = {});

/// The number of failed cases so far, over all suites.
[[nodiscard]] std::int64_t programResult();

// The steps that `runCase` and `checkCondition` are made of.

/// The case filter. It admits every case.
[[nodiscard]] bool shouldRun(std::string_view name);

/// Records a message for the next failure report of the running case.
void checkpoint(std::string message);

/// Prints and forgets the recorded messages and marks the running case as failed; with the abort switch, prints them
/// and ends the process with status 1.
void reportFailure();

/// Counts a failed case and prints the result line, if the level allows it. Raises as `startSuite` does.
void testDone(std::string_view name, CaseStatus status, bool indent);

}  // namespace tolvane
