/*
 * Builds a tree of `Value`s from JSON text in one pass. Each grammar method finds its first token
 * already in `token_` and, on success, leaves there the token that follows its construct, so the
 * methods can call each other without handing tokens around. A failure is raised where it is found
 * and abandons the whole tree. The end of the text is expected after the root value, so trailing
 * content is an error.
 */
#include "platform/json/reader.hpp"

#include <charconv>
#include <utility>

#include "platform/call_trace.hpp"
#include "platform/failure.hpp"
#include "platform/file.hpp"
#include "platform/json/lexer.hpp"

namespace tolvane::json {
namespace {

std::int64_t toInteger(std::string_view literal) {
  std::int64_t integer = 0;
  // 9223372036854775807 still fits, and one more sets the error code. Where reading stopped is not
  // checked, so the literal must already be a whole integer.
  if (std::from_chars(literal.data(), literal.data() + literal.size(), integer).ec != std::errc{}) {
    throw OverflowError{"over- or underflow"};
  }
  return integer;
}

/// Recursive descent with one token of lookahead. `depth` counts the arrays and objects around a value.
class Parser {
 public:
  Parser(std::string_view text, std::string_view name) : lexer_{text}, name_{name}, token_{lexer_.next()} {}

  /// document = value end
  Value document() {
    Value root = value(0);
    expect(Token::end, "EOF");
    return root;
  }

 private:
  /// value = object | array | scalar
  Value value(std::size_t depth) {
    if (token_ == Token::openBrace) return object(depth);
    if (token_ == Token::openBracket) return array(depth);
    // Read before advancing, because the lexer's text is valid only until its next call. The key
    // in `member` is copied early for the same reason.
    Value result = scalar();
    advance();
    return result;
  }

  /// object = "{" [member {"," member} [","]] "}"
  Value object(std::size_t depth) {
    open(depth);
    Object members;
    while (!atEndOf(Token::closeBrace)) {
      members.push_back(member(depth + 1));
      // After a comma the loop condition looks for the brace again, which is what admits `{"a":
      // 1,}`. Without a comma the list must end here.
      if (!accept(Token::comma)) break;
    }
    expect(Token::closeBrace, "}");
    // The conversion to `Value` merges repeated keys.
    return members;
  }

  /// member = string ":" value
  Member member(std::size_t depth) {
    if (token_ != Token::string) fail("string literal as key");
    std::string key{lexer_.text()};
    advance();
    expect(Token::colon, ":");
    return {.key = std::move(key), .value = value(depth)};
  }

  /// array = "[" [value {"," value} [","]] "]"
  Value array(std::size_t depth) {
    open(depth);
    Array elements;
    while (!atEndOf(Token::closeBracket)) {
      elements.push_back(value(depth + 1));
      if (!accept(Token::comma)) break;
    }
    expect(Token::closeBracket, "]");
    return elements;
  }

  [[nodiscard]] Value scalar() const {
    switch (token_) {
      case Token::string: return Text{lexer_.text()};
      case Token::integer: return toInteger(lexer_.text());
      case Token::real: return Real{std::string{lexer_.text()}};
      case Token::trueWord: return true;
      case Token::falseWord: return false;
      case Token::nullWord: return {};
      default: fail("{");  // The failure's name for any value.
    }
  }

  void open(std::size_t depth) {
    // The root has depth 0, so depths 0 to 1999 make up the 2000 permitted levels. Checking before
    // advancing keeps the reported position just after the offending bracket.
    if (depth == nestingLimit) fail("nesting of at most " + std::to_string(nestingLimit) + " levels");
    advance();
  }

  /// The end of the text counts too, so that an unclosed list is reported as lacking its bracket, not another item.
  [[nodiscard]] bool atEndOf(Token closing) const { return token_ == closing || token_ == Token::end; }

  void advance() { token_ = lexer_.next(); }

  bool accept(Token wanted) {
    if (token_ != wanted) return false;
    advance();
    return true;
  }

  void expect(Token wanted, std::string_view tokenName) {
    if (!accept(wanted)) fail(tokenName);
  }

  [[noreturn]] void fail(std::string_view tokenName) const {
    // The lexer has read no further than `token_`, so its position is that of the offending token.
    const auto [line, column] = lexer_.position();
    throw JsonParsingError{std::string{name_} + '(' + std::to_string(line) + ", " + std::to_string(column) +
                           ") Error: " + std::string{tokenName} + " expected"};
  }

  // Must stay declared before `token_`, whose initialiser already reads from it.
  Lexer lexer_;
  std::string_view name_;
  Token token_;
};

}  // namespace

Value parse(std::string_view text) {
  const CallFrame frame{__func__};
  return Parser{text, "input"}.document();
}

Value parseFile(const std::string& path) {
  const CallFrame frame{__func__};
  const std::string text = readFile(path);
  // The parser only views the text and the path, so both must outlive this call.
  return Parser{text, path}.document();
}

}  // namespace tolvane::json
