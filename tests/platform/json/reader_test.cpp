/*
 * Pins down the JSON dialect that the reader accepts, the text and position of its complaints, and
 * its limits. Accepted input is parsed, printed again by the writer and compared without white
 * space, so these cases rely on the writer too. Rejected input goes through `failureOfParsing`,
 * which compares the failure's type and message as one text.
 */
#include "platform/json/reader.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "platform/json/writer.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

using namespace std::string_literals;

/// What the text parses to, printed without white space.
std::string reread(const std::string& text) {
  // White space inside strings is removed as well, so the expected texts must not contain any.
  return std::regex_replace(json::pretty(json::parse(text)), std::regex{R"(\s)"}, "");
}

// Gives "no failure" when the text parses, which the nesting test uses for its accepted inputs.
std::string failureOfParsing(const std::string& text) {
  return failureOf([&] { std::ignore = json::parse(text); });
}

TEST(JsonReader, ReadsTheDialect) {
  const TextPairs cases{
      {" \t\r\n[null, true, false, {}, [[]]] ", "[null,true,false,{},[[]]]"},
      {"[0, -0, 9223372036854775807, -9223372036854775808]", "[0,0,9223372036854775807,-9223372036854775808]"},
      {"[0.5, -1E+2, 1e-999, 1e999, 99999999999999999999.0]", "[0.5,-1E+2,1e-999,1e999,99999999999999999999.0]"},
      {"\xEF\xBB\xBF{}", "{}"},
      {"/* a */ [1, // b\r 2/***/, /*/ \n */ \"/*c*/\"] // d", R"([1,2,"/*c*/"])"},
      {R"(["a\/b", "c\/d"])", R"(["a/b","c/d"])"},
      {R"({"a": [1,], "b": {"c": 2,},})", R"({"a":[1],"b":{"c":2}})"},
      {R"({"a": 1, "b": 2, "\u0061": 3, "A": 4, "b": 5})", R"({"a":3,"b":5,"A":4})"},
  };
  for (const auto& [text, meaning] : cases) EXPECT_EQ(reread(text), meaning) << text;
}

TEST(JsonReader, ALargeObjectAlsoKeepsTheFirstPositionAndTheLastValue) {
  std::string text = "{";
  std::string meaning = "{";
  for (int key = 0; key < 1000; ++key) {
    const std::string name = '"' + std::to_string(key) + "\":";
    // Each key appears twice in a row, and 500 once more at the very end, where its value 2 must
    // still land in the middle.
    text += name + "0," + name + "1,";
    meaning += name + (key == 500 ? "2," : "1,");
  }
  // Replaces the last comma with the closing brace.
  meaning.back() = '}';
  EXPECT_EQ(reread(text + R"("500":2})"), meaning);
}

TEST(JsonReader, DecodesStrings) {
  // A high surrogate joins just the low one right after it: D83D and DE00 give 1F600. Any other
  // surrogate is encoded alone in three bytes, so DE00 becomes ED B8 80. Raw bytes that are not
  // UTF-8 pass through unchanged.
  const TextPairs cases{
      {R"(a\"\\\/\b\f\n\r\tz)", "a\"\\/\b\f\n\r\tz"},
      {"\x7F\x80\xE9\xFF", "\x7F\x80\xE9\xFF"},
      {R"(a\u0000z)", "a\0z"s},
      {R"(\u007F\u0080\u07ff\u0800\uFFFF)", "\x7F\u0080\u07FF\u0800\uFFFF"},
      {R"(\uD800\uDC00\ud83d\ude00\uDBFF\uDFFF)", "\U00010000\U0001F600\U0010FFFF"},
      {R"(\uDE00\uD83D)", "\xED\xB8\x80\xED\xA0\xBD"},
      {R"(\uD83D\n\uD83D\uD83D\uDE00)", "\xED\xA0\xBD\n\xED\xA0\xBD\U0001F600"},
  };
  for (const auto& [escaped, text] : cases) EXPECT_EQ(json::parse('"' + escaped + '"').asText(), text) << escaped;
}

TEST(JsonReader, NamesThePositionAndWhatItNeeded) {
  // The column is that of the offending token's last character, so "nulls" in "[nulls]" is
  // reported at 6, not 2. "{" is named wherever any value was needed. CR LF counts as one line
  // ending, and a leading byte order mark takes up no column.
  const TextPairs cases{
      {"", "(1, 0) Error: {"},
      {"[}", "(1, 2) Error: {"},
      {"[1,,]", "(1, 4) Error: {"},
      {R"({"a": })", "(1, 7) Error: {"},
      {"[nulls]", "(1, 6) Error: {"},
      {"{,}", "(1, 2) Error: string literal as key"},
      {"{12: 3}", "(1, 3) Error: string literal as key"},
      {R"({"a" 12})", "(1, 7) Error: :"},
      {R"({"a": 1 "bc": 2})", "(1, 12) Error: }"},
      {R"({"a": 1)", "(1, 7) Error: }"},
      {"{", "(1, 1) Error: }"},
      {"[1 2]", "(1, 4) Error: ]"},
      {"[1,", "(1, 3) Error: ]"},
      {"{} {}", "(1, 4) Error: EOF"},
      {"[\n1,\r\n2,\r/*\n*/ x]", "(5, 4) Error: {"},
      {"\xEF\xBB\xBF]", "(1, 1) Error: {"},
      {" \xEF\xBB\xBF{}", "(1, 2) Error: {"},
      // Malformed tokens.
      {"[01]", "(1, 3) Error: {"},
      {"[-]", "(1, 2) Error: {"},
      {"[+1]", "(1, 3) Error: {"},
      {"[.5]", "(1, 3) Error: {"},
      {"[1.]", "(1, 3) Error: {"},
      {"[1e+-1]", "(1, 6) Error: {"},
      {R"("open)", "(1, 5) Error: {"},
      {R"("open\)", "(1, 6) Error: {"},
      {"\"a\nb\"", "(1, 2) Error: {"},
      {"\"a\x1F\"", "(1, 2) Error: {"},
      {R"({"\x": 1})", "(1, 3) Error: string literal as key"},
      {R"("\u12G4")", "(1, 2) Error: {"},
      {R"("\uD83D\u-123")", "(1, 8) Error: {"},
      {"[1 / 2]", "(1, 4) Error: ]"},
      {"{} /* open *", "(1, 12) Error: EOF"},
      {"{}\0"s, "(1, 3) Error: EOF"},
  };
  for (const auto& [text, complaint] : cases) {
    EXPECT_EQ(failureOfParsing(text), "JsonParsingError: input" + complaint + " expected") << text;
  }
}

TEST(JsonReader, AnIntegerMustFit64Bits) {
  // These are one beyond each end of the range; the second also shows that a member nobody asks
  // for is still checked.
  EXPECT_EQ(failureOfParsing("9223372036854775808"), "OverflowError: over- or underflow");
  EXPECT_EQ(failureOfParsing(R"({"ignored": [-9223372036854775809]})"), "OverflowError: over- or underflow");
}

TEST(JsonReader, NestingIsLimitedTo2000Levels) {
  // Each repetition opens two levels with five characters, so 1000 of them reach exactly 2000
  // levels in 5000 characters. The extra object then fails at column 5001.
  const std::string opening = repeat(R"([{"":)", 1000);
  const std::string closing = repeat("}]", 1000);
  const std::string tooDeep = ") Error: nesting of at most 2000 levels expected";
  EXPECT_EQ(failureOfParsing(opening + "1" + closing), "no failure");
  // Siblings do not add up: each inner array is closed before the next opens, so the depth stays
  // at 2.
  EXPECT_EQ(failureOfParsing("[" + repeat("[],", 3000) + "]"), "no failure");
  EXPECT_EQ(failureOfParsing(opening + "{}" + closing), "JsonParsingError: input(1, 5001" + tooDeep);
  EXPECT_EQ(failureOfParsing(repeat("[", 1'000'000)), "JsonParsingError: input(1, 2001" + tooDeep);
}

}  // namespace
}  // namespace tolvane::test
