/*
 * Checks that `readFile` reads until the end of the data and names the whole path when it fails.
 */
#include "platform/file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

TEST(ReadFile, ReadsToTheEndWhateverSizeIsReported) {
  const std::string content = repeat("0123456789", 1500);
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe(ends.data()), 0);
  const Descriptor readingEnd{ends[0]};
  // The temporary descriptor closes the writing end after this statement; otherwise the read would
  // wait forever for more. A pipe reports no size, and its 15,000 bytes fit the usual Linux buffer
  // without blocking.
  ASSERT_EQ(::write(Descriptor{ends[1]}.number(), content.data(), content.size()), std::ssize(content));
  EXPECT_EQ(readFile("/proc/self/fd/" + std::to_string(readingEnd.number())), content);
}

TEST(ReadFile, RaisesWhenNoFileHasThatName) {
  const TempDir directory;
  // C calls stop at a zero byte, so the second path would open the existing file "present" if it
  // were passed on unchecked.
  for (const std::string& path : {directory.path("missing"), directory.write("present", "") + '\0'}) {
    EXPECT_EQ(failureOf([&] { std::ignore = readFile(path); }), "IOError: cannot read from file: " + path);
  }
}

}  // namespace
}  // namespace tolvane::test
