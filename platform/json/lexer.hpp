#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::json {

enum class Token {
  openBrace,
  closeBrace,
  openBracket,
  closeBracket,
  colon,
  comma,
  string,
  integer,
  real,
  trueWord,
  falseWord,
  nullWord,
  end,
  /// Fits nowhere in the grammar: a whole unknown word or malformed number, a stray byte, an unclosed comment, or a
  /// string up to where it goes wrong.
  malformed,
};

/// A place in a text. A line ends at LF, CR LF or CR.
struct Position {
  std::size_t line;    ///< from 1
  std::size_t column;  ///< in bytes, from 0
};

/// Cuts a text into JSON tokens, skipping white space, comments and a leading byte-order mark. It never raises: what
/// is wrong with a text is for the parser to say, which knows what it needed.
class Lexer {
 public:
  /// The input must outlive the lexer.
  explicit Lexer(std::string_view input);

  Token next();

  /// The decoded content of the string, or the literal of the number, that `next` has just returned. Valid until the
  /// following call.
  [[nodiscard]] std::string_view text() const { return text_; }

  /// The place just after the last token. It is counted from the start when asked for, so it is for failures only.
  [[nodiscard]] Position position() const;

 private:
  bool skipSpaceAndComments();
  Token scanWord();
  Token scanNumber();
  Token scanString();
  bool scanEscape();
  std::optional<char32_t> scanCodePoint();

  std::string_view input_;
  std::string_view rest_;  // the unread end of input_
  std::string_view text_;  // in input_, or in decoded_ for a string with escapes
  std::string decoded_;
};

}  // namespace tolvane::json
