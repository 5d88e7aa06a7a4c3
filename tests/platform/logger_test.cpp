/*
 * Runs one logging program in a child process, so the handlers and the filter it installs end with
 * that child.
 */
#include "platform/logger.hpp"

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

TEST(Logger, ATextMustPassTheFilterAndEachHandlersThreshold) {
  const auto program = [] {
    addLogHandler(LogLevel::warn, [](LogLevel, std::string_view text) { std::cout << text << ' '; });
    addLogHandler(LogLevel::all, [](LogLevel level, std::string_view) { std::cout << logLevelName(level) << ' '; });
    logText(LogLevel::all, "a");
    logText(LogLevel::notice, "b");
    logText(LogLevel::warn, "c");
    setLogFilter(LogLevel::error);
    logText(LogLevel::warn, "d");
    logText(LogLevel::error, "e");
  };
  // "c" reaches both handlers in the order they were added; "d" meets both thresholds, yet the
  // filter stops it.
  EXPECT_EQ(inChild(program), (Outcome{0, "DEBUG NOTICE c WARN e ERROR "}));
}

}  // namespace
}  // namespace tolvane::test
