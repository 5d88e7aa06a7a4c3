// The check messages, their positions included, are fixed labels and part of the report's contract.
#include "selfcheck/testutil.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/call_trace.hpp"
#include "selfcheck/check_runner.hpp"

namespace tolvane {
namespace {

// Equality goes member by member; `sameContents` needs `==` on its elements.
struct SampleInner {
  std::string strVal;

  bool operator==(const SampleInner&) const = default;
};

// Nests a record, so that equality has to reach into `objVal` as well.
struct SampleRecord {
  std::string strVal;
  std::int64_t intVal;
  SampleInner objVal;

  bool operator==(const SampleRecord&) const = default;
};

void checkArrays() {
  const std::array<std::int64_t, 4> a1{1, 2, 3, 4};
  const std::array<std::int64_t, 4> a2{3, 2, 4, 1};
  // Shares 1, 2 and 3 with `a1` and has the same length, so only the missing 4 makes the result
  // false.
  const std::array<std::int64_t, 4> a3{1, 2, 3, 5};
  const std::array<std::string, 4> b1{"this", "is", "a", "test"};
  const std::array<std::string, 4> b2{"a", "test", "this", "is"};
  // Holds every string of `b1` plus "negative", so the unequal lengths, 4 and 5, alone make the
  // result false.
  const std::array<std::string, 5> b3{"a", "negative", "test", "this", "is"};
  const std::array c1{SampleRecord{.strVal = "a", .intVal = 1, .objVal = {.strVal = "innerA"}},
                      SampleRecord{.strVal = "b", .intVal = 2, .objVal = {.strVal = "innerB"}}};
  // The same records in reverse order; a match shows that they are compared by value, whatever
  // their position.
  const std::array c2{c1[1], c1[0]};

  checkCondition(sameContents(a1, a2), "testutil(34,18): Check failed: sameContents(a1, a2)");
  checkCondition(sameContents(b2, b1), "testutil(35,18): Check failed: sameContents(b2, b1)");
  checkCondition(sameContents(c1, c2), "testutil(36,18): Check failed: sameContents(c1, c2)");

  // Kept in a variable so that the operand shows the computed value: a failure prints
  // "sameContents(a1, a3) was true", then "false was false".
  const bool sameIntegers = sameContents(a1, a3);
  checkCondition(!sameIntegers, "testutil(37,27): Check failed: sameContents(a1, a3) == false",
                 {{"sameContents(a1, a3)", sameIntegers}, {"false", false}});
  const bool sameStrings = sameContents(b1, b3);
  checkCondition(!sameStrings, "testutil(38,27): Check failed: sameContents(b1, b3) == false",
                 {{"sameContents(b1, b3)", sameStrings}, {"false", false}});
}

void checkSequences() {
  const std::vector<std::int64_t> a1{1, 2, 3, 4};
  const std::vector<std::int64_t> a2{3, 2, 4, 1};
  checkCondition(sameContents(a1, a2), "testutil(45,18): Check failed: sameContents(a1, a2)");
}

// A vector against an array: the two kinds may differ as long as the element type is the same.
void checkSequenceAgainstArray() {
  const std::vector<std::int64_t> a1{1, 2, 3, 4};
  const std::array<std::int64_t, 4> a2{3, 2, 4, 1};
  checkCondition(sameContents(a1, a2), "testutil(52,18): Check failed: sameContents(a1, a2)");
}

}  // namespace

void runTestutilSuite() {
  const CallFrame frame{"testutil"};
  startSuite("testutil");
  runCase("sameContents", checkArrays);
  runCase("sameContents (seq)", checkSequences);
  runCase("sameContents (cross-type)", checkSequenceAgainstArray);
}

}  // namespace tolvane
