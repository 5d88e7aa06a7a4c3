#include "platform/json/writer.hpp"

#include <gtest/gtest.h>

#include "platform/json/reader.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

using namespace std::string_literals;

TEST(JsonWriter, IndentsNestedValues) {
  EXPECT_EQ(json::pretty(json::parse(R"({"a\n": [1, {"b": null}], "c": {}})")),
            "{\n  \"a\\u000A\": [\n    1, \n    {\n      \"b\": null\n    }\n  ], \n  \"c\": {}\n}");
}

TEST(JsonWriter, EscapesAnyBytes) {
  const TextPairs cases{
      {"\" \\/\x7F", "\\\" \\\\/\x7F"},
      {"\0\t\n\x1F"s, R"(\u0000\u0009\u000A\u001F)"},
      {"\u00E9\u20AC\uFFFF", R"(\u00E9\u20AC\uFFFF)"},
      {"\U00010000\U0001F600\U0010FFFF", R"(\uD800\uDC00\uD83D\uDE00\uDBFF\uDFFF)"},
      // Not UTF-8: bytes that lead nothing, a surrogate, overlong forms, values beyond Unicode.
      {"\x80\xBF\xFE\xFF", R"(\u0080\u00BF\u00FE\u00FF)"},
      {"\xED\xA0\xBD", R"(\uD83D)"},
      {"\xC0\xA2\xF8\x80\x80\x81\x81\xFC\x80\x80\x80\x81\x82", R"(\"AB)"},
      {"\xF4\x90\x80\x80\xFD\xBF\xBF\xBF\xBF\xBF", R"(\uFFFD\uFFFD)"},
      // A lead byte without its continuation bytes takes nothing with it.
      {"caf\xE9 au lait", R"(caf\uFFFD au lait)"},
      {"caf\xC3", R"(caf\uFFFD)"},
      {"\xE2\x82z", R"(\uFFFD\u0082z)"},
      {"\xF0\xC3\xA9", R"(\uFFFD\u00E9)"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(json::pretty(Text{text}), '"' + escaped + '"');
}

}  // namespace
}  // namespace tolvane::test
