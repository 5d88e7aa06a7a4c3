#pragma once

#include <string>

#include "platform/json/value.hpp"

namespace tolvane::json {

/// Prints a value as ASCII-only JSON: one member or element a line, two blanks of indentation a level, a blank after
/// each comma before its line feed, and no line feed at the end.
///
/// Strings are decoded as by `takeCodePoint`, so any bytes give valid JSON and well-formed UTF-8 reads back unchanged.
/// Apart from \" and \\, every escape is a \u with four upper-case digits.
[[nodiscard]] std::string pretty(const Value& value);

}  // namespace tolvane::json
