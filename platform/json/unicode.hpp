// The conversions between code points, UTF-8 and UTF-16 that JSON's \u escapes need.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::json {

/// How UTF-16 spells a code point above U+FFFF.
struct SurrogatePair {
  char32_t high;
  char32_t low;
};

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool needsSurrogates(char32_t codePoint) { return codePoint > 0xFFFF; }

constexpr char32_t joinSurrogates(SurrogatePair pair) {
  return 0x10000 + ((pair.high - 0xD800) << 10) + (pair.low - 0xDC00);
}

constexpr SurrogatePair splitIntoSurrogates(char32_t codePoint) {
  return {.high = 0xD800 + ((codePoint - 0x10000) >> 10), .low = 0xDC00 + (codePoint & 0x3FF)};
}

/// Appends a code point of at most U+10FFFF as UTF-8. A surrogate gets three bytes, like its neighbours.
void appendUtf8(std::string& text, char32_t codePoint);

/// Removes the first code point from a text that is not empty, and returns it. Any bytes will do:
///
/// - A lead byte from 0xC0 to 0xFD with all its continuation bytes is decoded, even if overlong or a surrogate; a
///   result beyond U+10FFFF gives U+FFFD.
/// - A lead byte without them gives U+FFFD and is all that is removed.
/// - Any other byte stands for the code point of its own value.
[[nodiscard]] char32_t takeCodePoint(std::string_view& text);

}  // namespace tolvane::json
