/*
 * Runs check cases one at a time and reports on them through a single process-wide state record. A
 * false check or an escaped exception stores its messages as checkpoints; the failure report
 * prints them, marks the case as failed and empties the list. After the body, the case's status is
 * counted and printed as a result line. The switches for colour, level and abort must be read
 * before the first suite.
 */
#include "selfcheck/check_runner.hpp"

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/environment.hpp"
#include "platform/failure.hpp"
#include "platform/stream.hpp"

namespace tolvane {
namespace {

namespace sgr {
constexpr std::string_view reset = "\x1b[0m";
constexpr std::string_view bright = "\x1b[1m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view yellow = "\x1b[33m";
constexpr std::string_view blue = "\x1b[34m";
}  // namespace sgr

struct StatusLook {
  std::string_view name;
  std::string_view color;
};

/// Indexed by `CaseStatus`.
constexpr std::array statusLooks{
    StatusLook{"OK", sgr::green},
    StatusLook{"FAILED", sgr::red},
    StatusLook{"SKIPPED", sgr::yellow},
};

struct RunnerState {
  bool abortOnError = false;
  bool colorOutput = true;
  ReportLevel outputLevel = ReportLevel::PRINT_ALL;
  std::int64_t programResult = 0;

  // Of the running case.
  std::vector<std::string> checkpoints;
  CaseStatus testStatusIMPL = CaseStatus::OK;
};

constinit RunnerState runner;

// An absent variable equals neither name, so it ends up at PRINT_ALL like an unknown one.
ReportLevel levelNamed(TextView name) {
  if (name == "PRINT_FAILURES") return ReportLevel::PRINT_FAILURES;
  if (name == "PRINT_NONE") return ReportLevel::PRINT_NONE;
  return ReportLevel::PRINT_ALL;
}

bool levelShows(CaseStatus status) {
  return runner.outputLevel == ReportLevel::PRINT_ALL ||
         (runner.outputLevel == ReportLevel::PRINT_FAILURES && status == CaseStatus::FAILED);
}

std::string join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

/// A suite header or a result line. The styled form is flushed too, because a fatal signal would lose a buffered one.
void printLabelled(std::string_view label, std::string_view color, std::string_view name) {
  if (!runner.colorOutput) {
    printFlushed(join({label, name, "\n"}));
  } else if (!printFlushed(join({sgr::bright, color, label, sgr::reset, name, "\n", sgr::reset}))) {
    throw IOError{"cannot write string to file"};
  }
}

}  // namespace

void initCheckRunner() {
  runner.checkpoints.clear();
  runner.outputLevel = levelNamed(capturedValue("SELFCHECK_OUTPUT_LVL"));
  runner.abortOnError = capturedValue("SELFCHECK_ABORT_ON_ERROR").has_value();
  runner.colorOutput = !capturedValue("SELFCHECK_NO_COLOR").has_value();
}

void startSuite(std::string_view name) { printLabelled("\n[Suite] ", sgr::blue, name); }

void runCase(std::string_view name, const std::function<void()>& body) {
  if (!shouldRun(name)) return;
  // Messages and status are reset per case, so nothing carries over from the case before.
  runner.checkpoints.clear();
  runner.testStatusIMPL = CaseStatus::OK;
  try {
    body();
  } catch (...) {
    const FailureDescription failure = describeCurrentFailure();
    checkpoint("Unhandled exception: " + failure.message);
    // The trace goes out at once while the message waits as a checkpoint, so the report shows the
    // trace first.
    printFlushed(failure.trace + '\n');
    reportFailure();
  }
  // Outside the `try`: an `IOError` from the result line leaves `runCase` instead of being
  // reported as a failure of the case.
  testDone(name, runner.testStatusIMPL, /*indent=*/true);
}

void checkCondition(bool condition, std::string_view message, std::initializer_list<Operand> operands) {
  if (condition) return;
  checkpoint(std::string{message});
  // A false check with the operand {"x", true} adds the line "x was true" below its message.
  for (const auto& [expression, value] : operands) checkpoint(join({expression, " was ", value ? "true" : "false"}));
  reportFailure();
}

std::int64_t programResult() { return runner.programResult; }

bool shouldRun(std::string_view /*name*/) { return true; }

void checkpoint(std::string message) { runner.checkpoints.push_back(std::move(message)); }

void reportFailure() {
  for (const std::string& message : runner.checkpoints) printFlushed(join({"    ", message, "\n"}));
  if (runner.abortOnError) std::exit(EXIT_FAILURE);
  runner.testStatusIMPL = CaseStatus::FAILED;
  // Without this, a second false check in the same case would print the first one's messages
  // again.
  runner.checkpoints.clear();
}

void testDone(std::string_view name, CaseStatus status, bool indent) {
  // Counted before the level is consulted, so PRINT_NONE hides the line but not the failure. A
  // case with three false checks still adds 1.
  if (status == CaseStatus::FAILED) ++runner.programResult;
  if (!levelShows(status)) return;
  const StatusLook& look = statusLooks.at(static_cast<std::size_t>(status));
  printLabelled(join({indent ? "  " : "", "[", look.name, "] "}), look.color, name);
}

}  // namespace tolvane
