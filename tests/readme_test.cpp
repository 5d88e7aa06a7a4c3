// Runs the README's example, which the build has cut out and compiled.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

TEST(Readme, TheExampleRunsABuildStep) {
  const TempDir project;
  project.write("tolvane.json", R"({"name": "p", "steps": {"build": {"stepCmd": "./make", "workingDir": "src"}}})");
  // The script prints its first argument and two variables, then a line on standard error, so the
  // expected output shows that -j8, CI and the caller's INHERITED all arrived.
  std::filesystem::permissions(project.write("src/make", "#!/bin/sh\necho $1 $CI $INHERITED; echo careful >&2\n"),
                               std::filesystem::perms::owner_all);
  const auto example = [&] {
    // The example looks for tolvane.json from its current directory, and changing that in the
    // child leaves the test process where it was.
    std::filesystem::current_path(project.path());
    ::execl(EXAMPLE_PATH, EXAMPLE_PATH, nullptr);
  };
  EXPECT_EQ(inChild(example, {"INHERITED=too"}),
            (Outcome{0,
                     "./make -j8\n./make: -j8 true too\n1 warning(s)\n"
                     "{\n  \"state\": \"complete\", \n  \"details\": \"careful\\u000A\"\n}\n",
                     "./make: careful\n"}));
}

}  // namespace
}  // namespace tolvane::test
