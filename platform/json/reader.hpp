// Reads RFC 8259 JSON and, beyond it, // and /* */ comments, a leading byte-order mark, a comma after the last member
// or element, and repeated keys (first position, last value).
//
// Bytes from 0x80 up pass through strings unchecked. \u escapes become UTF-8, a lone surrogate in its three-byte form.
// Time and memory are linear in the input, apart from one sort of each large object's keys, whatever those keys are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace tolvane::json {

/// The most arrays and objects that a document may nest. Parsing recurses, and a document at the limit can overflow a
/// thread's stack of 512 KB (1 MB in a debug build); 2 MB suffices, and Linux's default is 8 MB.
inline constexpr std::size_t nestingLimit = 2000;

/// Parses one whole document. Raises:
///
/// - `JsonParsingError` "input(LINE, COLUMN) Error: TOKEN expected", with the position just after the offending token;
/// - `OverflowError` "over- or underflow" for an integer outside the signed 64-bit range.
[[nodiscard]] Value parse(std::string_view text);

/// Parses a file, whose path takes the place of "input" in a failure. Also raises what `readFile` raises.
[[nodiscard]] Value parseFile(const std::string& path);

}  // namespace tolvane::json
