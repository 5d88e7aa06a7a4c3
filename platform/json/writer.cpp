/*
 * Prints a value tree recursively, appending everything to one string. Visiting a value selects
 * the `write` overload for its content, and arrays and objects share `writeList`, which calls
 * `write` again for each item. The indentation is raised around the items and restored before the
 * closing bracket, so nested lists need no depth argument.
 */
#include "platform/json/writer.hpp"

#include <string_view>

#include "platform/json/unicode.hpp"

namespace tolvane::json {
namespace {

constexpr std::size_t indentationStep = 2;

/// Has a `write` for everything that a document is made of.
class Writer {
 public:
  explicit Writer(std::string& out) : out_{out} {}

  void write(const Value& value) {
    // Needs an overload for the exact content type: without the one for `Array`, say, the content
    // would convert back to a `Value` and recurse endlessly.
    value.visit([this](const auto& content) { this->write(content); });
  }

 private:
  void write(std::nullptr_t) { out_ += "null"; }
  void write(bool flag) { out_ += flag ? "true" : "false"; }
  void write(std::int64_t integer) { out_ += std::to_string(integer); }
  void write(const Real& real) { out_ += real.literal; }
  void write(const Array& elements) { writeList('[', elements, ']'); }
  void write(const Object& members) { writeList('{', members, '}'); }

  void write(const Member& member) {
    write(member.key);
    out_ += ": ";
    write(member.value);
  }

  void write(const std::string& text) {
    out_ += '"';
    // Each call removes at least one byte, so the loop ends for any content.
    for (std::string_view rest = text; !rest.empty();) writeCodePoint(takeCodePoint(rest));
    out_ += '"';
  }

  void writeList(char opening, const auto& items, char closing) {
    out_ += opening;
    indentation_ += indentationStep;
    for (const auto& item : items) {
      if (&item != &items.front()) out_ += ", ";
      startLine();
      write(item);
    }
    indentation_ -= indentationStep;
    // An empty list stays on one line, as `[]` or `{}`.
    if (!items.empty()) startLine();
    out_ += closing;
  }

  void startLine() {
    out_ += '\n';
    out_.append(indentation_, ' ');
  }

  void writeCodePoint(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint <= 0x7F) {
      if (codePoint == '"' || codePoint == '\\') out_ += '\\';
      out_ += static_cast<char>(codePoint);
    } else if (needsSurrogates(codePoint)) {
      const auto [high, low] = splitIntoSurrogates(codePoint);
      writeEscape(high);
      writeEscape(low);
    } else {
      writeEscape(codePoint);
    }
  }

  void writeEscape(char32_t unit) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    out_ += "\\u";
    // Takes four bits at a time from the top, so 0x0A gives 000A. A unit above 0xFFFF would lose
    // its upper bits, hence the surrogates.
    for (const int shift : {12, 8, 4, 0}) out_ += digits[unit >> shift & 0xF];
  }

  std::string& out_;
  std::size_t indentation_ = 0;
};

}  // namespace

std::string pretty(const Value& value) {
  std::string text;
  Writer{text}.write(value);
  return text;
}

}  // namespace tolvane::json
