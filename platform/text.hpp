#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

/// A string of bytes that may be absent. Absent is not the same as empty, and equals only absent.
using Text = std::optional<std::string>;

/// A borrowed `Text`.
using TextView = std::optional<std::string_view>;

}  // namespace tolvane
