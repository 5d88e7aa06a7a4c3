/*
 * Feeds the same bytes to a `LineSplitter` in chunks of each size and expects the same lines every
 * time.
 */
#include "platform/line_splitter.hpp"

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

using namespace std::string_literals;

TEST(LineSplitter, GivesTheSameLinesForChunksOfAnySize) {
  // Each line is shown followed by "|"; "$" marks the end of the stream.
  const TextPairs cases{
      {"", "$"},
      {"one\ntwo", "one|$two|"},
      {"a\r\nb\rc\nd\r", "a|b|c|d|$"},
      {"\n\n\r\r\n\n\r", "||||||$"},
      {"\0a\0\nb\0"s, "\0a\0|$b\0|"s},
  };
  for (const auto& [bytes, expected] : cases) {
    // Small sizes split a CR LF between two chunks, which must still end one line. The largest
    // size passes the input whole.
    for (std::size_t size = 1; size <= bytes.size() + 1; ++size) {
      std::string lines;
      LineSplitter splitter{[&](std::string_view line) { lines.append(line) += '|'; }};
      for (std::size_t at = 0; at < bytes.size(); at += size) splitter.feed(bytes.substr(at, size));
      // Written before `finish`, so an unterminated last line shows up after the mark, as in
      // "one|$two|".
      lines += '$';
      splitter.finish();
      EXPECT_EQ(lines, expected) << "in chunks of " << size;
    }
  }
}

}  // namespace
}  // namespace tolvane::test
