#include "platform/json/lexer.hpp"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstdint>

#include "platform/json/unicode.hpp"

namespace tolvane::json {
namespace {

constexpr auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
constexpr auto isInLine = [](char c) { return c != '\n' && c != '\r'; };
constexpr auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
constexpr auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
constexpr auto isInWord = [](char c) { return isLetter(c) || isDigit(c); };
// Wider than any valid number on purpose: letters are included so that "12abc" is taken as one
// piece and then rejected.
constexpr auto isInNumber = [](char c) { return isInWord(c) || c == '-' || c == '+' || c == '.'; };
// Without the cast, the bytes of non-ASCII characters would be negative where `char` is signed,
// and would pass for control characters.
constexpr auto isPlainInString = [](char c) { return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= ' '; };

// Each of the `take` functions removes what it matches from the front of the text, and otherwise leaves it alone.

bool take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string_view takeWhile(std::string_view& text, std::predicate<char> auto matches) {
  std::size_t length = 0;
  while (length < text.size() && matches(text[length])) ++length;
  const std::string_view run = text.substr(0, length);
  text.remove_prefix(length);
  return run;
}

/// Matches "u" and four hexadecimal digits.
std::optional<char32_t> takeUtf16Unit(std::string_view& text) {
  constexpr std::size_t length = 5;
  if (text.size() < length || text.front() != 'u') return std::nullopt;
  const char* const end = text.data() + length;
  std::uint16_t unit = 0;
  // Parsing has to stop exactly at the fifth character. In "u12G4" it stops at the "G", so nothing
  // is matched or removed.
  if (std::from_chars(text.data() + 1, end, unit, 16).ptr != end) return std::nullopt;
  text.remove_prefix(length);
  return unit;
}

/// number = ["-"] ("0" | nonzero {digit}) ["." digits] [("e" | "E") ["+" | "-"] digits]
Token classifyNumber(std::string_view literal) {
  // Works on this function's own copy of the view, so the caller's literal stays whole.
  const auto takeDigits = [&] { return !takeWhile(literal, isDigit).empty(); };
  take(literal, "-");
  if (!take(literal, "0") && !takeDigits()) return Token::malformed;
  if (literal.empty()) return Token::integer;
  if (take(literal, ".") && !takeDigits()) return Token::malformed;
  if (take(literal, "e") || take(literal, "E")) {
    if (!take(literal, "+")) take(literal, "-");
    if (!takeDigits()) return Token::malformed;
  }
  // Whatever is left over spoils the number: "01" still has its "1" here, while "1.5e+3" is used
  // up and is a real.
  return literal.empty() ? Token::real : Token::malformed;
}

}  // namespace

Lexer::Lexer(std::string_view input) {
  // Drops a UTF-8 byte order mark before the input is stored, so it does not count towards any
  // column.
  take(input, "\xEF\xBB\xBF");
  input_ = rest_ = input;
}

Token Lexer::next() {
  if (!skipSpaceAndComments()) return Token::malformed;
  if (rest_.empty()) return Token::end;

  const char first = rest_.front();
  // Has to come before the number test, which accepts letters as well.
  if (isLetter(first)) return scanWord();
  if (isInNumber(first)) return scanNumber();
  // The character is removed even if it turns out to be malformed, so the position is then just
  // past it.
  rest_.remove_prefix(1);
  switch (first) {
    case '"': return scanString();
    case '{': return Token::openBrace;
    case '}': return Token::closeBrace;
    case '[': return Token::openBracket;
    case ']': return Token::closeBracket;
    case ':': return Token::colon;
    case ',': return Token::comma;
    default: return Token::malformed;
  }
}

// Counts again from the start of the input on each call, which spares the scanners any bookkeeping
// but costs time in proportion to the text read. Lines count from 1; the column is the number of
// bytes already read on the line.
Position Lexer::position() const {
  std::string_view read = input_.substr(0, input_.size() - rest_.size());
  for (std::size_t line = 1;; ++line) {
    const std::size_t column = takeWhile(read, isInLine).size();
    if (read.empty()) return {.line = line, .column = column};
    take(read, "\r");
    take(read, "\n");
  }
}

/// False when a block comment is never closed.
bool Lexer::skipSpaceAndComments() {
  while (true) {
    takeWhile(rest_, isSpace);
    if (take(rest_, "//")) {
      takeWhile(rest_, isInLine);
    } else if (take(rest_, "/*")) {
      rest_.remove_prefix(std::min(rest_.find("*/"), rest_.size()));
      if (!take(rest_, "*/")) return false;
    } else {
      return true;
    }
  }
}

Token Lexer::scanWord() {
  // The whole word is taken before it is compared, so "nullable" is one malformed token and not
  // null with something after it.
  const std::string_view word = takeWhile(rest_, isInWord);
  if (word == "true") return Token::trueWord;
  if (word == "false") return Token::falseWord;
  if (word == "null") return Token::nullWord;
  return Token::malformed;
}

/// Takes all that looks like one number before judging it, so that "01" is one bad token and not two good ones.
Token Lexer::scanNumber() {
  text_ = takeWhile(rest_, isInNumber);
  return classifyNumber(text_);
}

/// Starts after the opening quote.
Token Lexer::scanString() {
  text_ = takeWhile(rest_, isPlainInString);
  // Only a string with an escape is put together in `decoded_`; any other is used as it stands in
  // the input.
  if (rest_.starts_with('\\')) {
    decoded_ = text_;
    // Each round takes one escape and the plain run after it, which may be empty when escapes
    // follow one another.
    while (take(rest_, "\\")) {
      if (!scanEscape()) return Token::malformed;
      decoded_ += takeWhile(rest_, isPlainInString);
    }
    text_ = decoded_;
  }
  // The plain run also stops at a raw control character, such as a line feed, and at the end of
  // the input. Neither is a quote, so both make the string malformed.
  return take(rest_, "\"") ? Token::string : Token::malformed;
}

/// Starts after the backslash, and appends to `decoded_`.
bool Lexer::scanEscape() {
  if (const std::optional<char32_t> codePoint = scanCodePoint()) {
    appendUtf8(decoded_, *codePoint);
    return true;
  }
  constexpr std::string_view letters = "\"\\/bfnrt";
  constexpr std::string_view meanings = "\"\\/\b\f\n\r\t";
  const std::size_t index = rest_.empty() ? std::string_view::npos : letters.find(rest_.front());
  if (index == std::string_view::npos) return false;
  // The two lists run in parallel: "n" is at index 5 of `letters`, and index 5 of `meanings` is
  // the line feed.
  decoded_ += meanings[index];
  rest_.remove_prefix(1);
  return true;
}

/// One \u escape without its backslash, or two that form a pair. A lone surrogate stands for itself.
std::optional<char32_t> Lexer::scanCodePoint() {
  const std::optional<char32_t> first = takeUtf16Unit(rest_);
  if (!first || !isHighSurrogate(*first)) return first;

  std::string_view ahead = rest_;
  const std::optional<char32_t> second = take(ahead, "\\") ? takeUtf16Unit(ahead) : std::nullopt;
  if (!second || !isLowSurrogate(*second)) return first;
  rest_ = ahead;
  return joinSurrogates({.high = *first, .low = *second});
}

}  // namespace tolvane::json
