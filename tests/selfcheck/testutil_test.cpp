/*
 * Pins down sameContents as a comparison of lengths followed by a search in one direction, so that
 * with repeated elements the order of the arguments can change the answer.
 */
#include "selfcheck/testutil.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text.hpp"

namespace tolvane::test {
namespace {

TEST(SameContents, ComparesLengthsThenLooksForEachElementOfTheFirstList) {
  struct Case {
    std::vector<int> first, second;
    bool same;
  };
  // For {1, 1, 2} and {1, 2, 3} the lengths agree and 1, 1 and 2 are all found, so the result is
  // true. Swapped, 3 is not found and it is false.
  const std::vector<Case> cases{
      {{}, {}, true},
      {{}, {1}, false},
      {{1, 1}, {1}, false},
      {{1, 2, 3, 4}, {3, 2, 4, 1}, true},
      {{1, 2, 3, 4}, {1, 2, 3, 5}, false},
      {{1, 1, 2}, {1, 2, 2}, true},
      {{1, 1, 2}, {1, 2, 3}, true},
      {{1, 2, 3}, {1, 1, 2}, false},
  };
  for (const auto& [first, second, same] : cases) {
    EXPECT_EQ(sameContents(first, second), same) << testing::PrintToString(std::pair{first, second});
  }
}

TEST(SameContents, BothListsMayBeBraced) {
  EXPECT_TRUE(sameContents({1, 1, 2}, {1, 2, 3}));
  EXPECT_FALSE(sameContents({1, 2, 3}, {1, 1, 2}));
  EXPECT_FALSE(sameContents({}, {1}));
  EXPECT_TRUE(sameContents({}, {}));

  const char elsewhere[] = "a";  // Equal literals may share an address; this text has its own.
  EXPECT_TRUE(sameContents({"a", "b"}, {"b", elsewhere}));
  EXPECT_FALSE(sameContents({"a", "a", "b"}, {"a", "a", "B"}));
}

TEST(SameContents, AnAbsentTextEqualsOnlyAnAbsentOne) {
  const std::vector<Text> absent{std::nullopt};
  EXPECT_TRUE(sameContents(absent, {Text{}}));
  // An empty text is a value, so it does not equal an absent one.
  EXPECT_FALSE(sameContents({Text{""}}, absent));
}

}  // namespace
}  // namespace tolvane::test
