#include "platform/logger.hpp"

#include <array>
#include <list>
#include <utility>

namespace tolvane {
namespace {

struct Registration {
  LogLevel threshold;
  LogHandler handler;
};

constinit LogLevel filter = LogLevel::all;

/// A list, so that a handler that registers another one does not pull the ground from under `logText`.
std::list<Registration>& registrations() {
  static auto& all = *new std::list<Registration>;  // Never destroyed: code that runs at exit may log.
  return all;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
  constexpr std::array names{"DEBUG", "DEBUG", "INFO", "NOTICE", "WARN", "ERROR", "FATAL", "NONE"};
  return names.at(static_cast<std::size_t>(level));
}

void setLogFilter(LogLevel lowestAdmitted) { filter = lowestAdmitted; }

bool logFilterAdmits(LogLevel level) { return level >= filter; }

void addLogHandler(LogLevel threshold, LogHandler handler) {
  registrations().push_back({.threshold = threshold, .handler = std::move(handler)});
}

void logText(LogLevel level, std::string_view text) {
  if (!logFilterAdmits(level)) return;
  for (const auto& [threshold, handler] : registrations()) {
    if (level >= threshold) handler(level, text);
  }
}

}  // namespace tolvane
