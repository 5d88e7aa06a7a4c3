// The process-wide logger. It prints nothing itself: a text goes only to the handlers that were registered.
// Set the filter and register handlers at start-up; nothing here takes a lock.
#pragma once

#include <functional>
#include <string_view>

namespace tolvane {

/// In rising order.
enum class LogLevel { all, debug, info, notice, warn, error, fatal, none };

using LogHandler = std::function<void(LogLevel level, std::string_view text)>;

/// "DEBUG" (for `all` too), "INFO", "NOTICE", "WARN", "ERROR", "FATAL" or "NONE".
[[nodiscard]] std::string_view logLevelName(LogLevel level);

/// From now on, admits only this level and those above it. The filter starts at `LogLevel::all`.
void setLogFilter(LogLevel lowestAdmitted);

/// Whether the filter admits the level. Ask before building a text that might be dropped.
[[nodiscard]] bool logFilterAdmits(LogLevel level);

/// Registers a handler, for the rest of the process, for texts at or above the threshold. It is never
/// destroyed: what it refers to must last as long as anything logs, and what it buffers it must flush itself.
void addLogHandler(LogLevel threshold, LogHandler handler);

/// If the filter admits the level, hands the text to each handler whose threshold it reaches, in the order of their
/// registration. What a handler raises passes to the caller.
void logText(LogLevel level, std::string_view text);

}  // namespace tolvane
