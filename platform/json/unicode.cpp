/*
 * Encodes and decodes UTF-8 arithmetically, one code point at a time, replacing what cannot be
 * decoded instead of failing.
 */
#include "platform/json/unicode.hpp"

#include <array>
#include <bit>

namespace tolvane::json {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t lastCodePoint = 0x10FFFF;

}  // namespace

void appendUtf8(std::string& text, char32_t codePoint) {
  constexpr std::array<char32_t, 4> leadMarks{0x00, 0xC0, 0xE0, 0xF0};
  // U+20AC takes two following bytes: 0xE0 | 0x2 gives 0xE2, then come 0x82 and 0xAC.
  std::size_t following = codePoint < 0x80 ? 0 : codePoint < 0x800 ? 1 : codePoint < 0x10000 ? 2 : 3;
  text += static_cast<char>(leadMarks[following] | codePoint >> (6 * following));
  while (following-- > 0) text += static_cast<char>(0x80 | (codePoint >> (6 * following) & 0x3F));
}

char32_t takeCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  text.remove_prefix(1);
  if (lead < 0xC0 || lead > 0xFD) return lead;

  // The leading one bits count the whole sequence: 0xE2 has three, so two bytes follow and the
  // mask 0x0F keeps its payload.
  const auto following = static_cast<std::size_t>(std::countl_one(lead) - 1);
  if (text.size() < following) return replacementCharacter;
  char32_t codePoint = lead & (0x3FU >> following);
  for (const char next : text.substr(0, following)) {
    const auto byte = static_cast<unsigned char>(next);
    // The following bytes are still in the text, so the next call decodes them afresh.
    if ((byte & 0xC0) != 0x80) return replacementCharacter;
    codePoint = codePoint << 6 | (byte & 0x3F);
  }
  text.remove_prefix(following);
  return codePoint > lastCodePoint ? replacementCharacter : codePoint;
}

}  // namespace tolvane::json
