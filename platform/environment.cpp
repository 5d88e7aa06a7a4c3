#include "platform/environment.hpp"

#include <unistd.h>

#include <vector>

namespace tolvane {
namespace {

EnvironmentVariable split(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return {.name = "", .value = std::string{entry}};
  return {.name = std::string{entry.substr(0, equals)}, .value = std::string{entry.substr(equals + 1)}};
}

std::vector<EnvironmentVariable> readEnvironment() {
  std::vector<EnvironmentVariable> variables;
  // After clearenv, the block itself is null.
  for (char** entry = environ; entry && *entry; ++entry) variables.push_back(split(*entry));
  return variables;
}

}  // namespace

std::span<const EnvironmentVariable> capturedEnvironment() {
  static const auto& capture = *new auto(readEnvironment());  // Never destroyed: code that runs at exit may need it.
  return capture;
}

TextView capturedValue(std::string_view name) {
  for (const EnvironmentVariable& variable : capturedEnvironment()) {
    if (variable.name == name) return variable.value;
  }
  return std::nullopt;
}

}  // namespace tolvane
