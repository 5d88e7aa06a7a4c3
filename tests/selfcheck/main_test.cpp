// Runs the real executable and compares everything it prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

TEST(SelfCheck, ACleanRunPrintsItsReportWhateverTheArguments) {
  const auto selfCheck = [] { ::execl(SELFCHECK_PATH, SELFCHECK_PATH, "--help", nullptr); };
  EXPECT_EQ(inChild(selfCheck, {"SELFCHECK_NO_COLOR="}), (Outcome{0, R"(
[Suite] testutil
  [OK] sameContents
  [OK] sameContents (seq)
  [OK] sameContents (cross-type)
)"}));
}

}  // namespace
}  // namespace tolvane::test
