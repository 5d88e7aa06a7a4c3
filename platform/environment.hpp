#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace tolvane {

/// One entry of the environment, split at its first "=". An entry without one has the empty name and is all value.
struct EnvironmentVariable {
  std::string name;
  std::string value;
};

/// The process environment in its own order, as it was when this was first called. Later changes are not seen.
[[nodiscard]] std::span<const EnvironmentVariable> capturedEnvironment();

/// The value of the first captured variable with exactly this name; absent when there is none.
[[nodiscard]] TextView capturedValue(std::string_view name);

}  // namespace tolvane
