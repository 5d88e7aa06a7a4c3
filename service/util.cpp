#include "service/util.hpp"

#include <utility>

#include "platform/call_trace.hpp"
#include "platform/environment.hpp"

namespace tolvane {

void raiseEx(std::string message) {
  const CallFrame frame{__func__};
  throw Exception{std::move(message)};
}

std::shared_ptr<StringTable> envToTable() {
  auto table = newStringTable(modeCaseSensitive);
  for (const auto& [name, value] : capturedEnvironment()) table->set(name, value);
  return table;
}

std::shared_ptr<StringTable> loadEnv() { return envToTable(); }

}  // namespace tolvane
