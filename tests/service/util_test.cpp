// Only children of these tests may read the environment, or they would inherit the parent's capture.
#include "service/util.hpp"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

using namespace std::string_literals;

TEST(RaiseEx, RaisesTheRootTypeWithTheExactMessage) {
  for (const std::string& message : {""s, "two\nlines and a \0 byte"s}) {
    EXPECT_EQ(failureOf([&] { raiseEx(message); }), "Exception: " + message);
  }
}

TEST(EnvToTable, GivesANewTableOfTheFirstCapture) {
  const auto program = [] {
    envToTable()->set("STORED", "in another table");
    ::setenv("LATE", "after the capture", 1);
    const auto table = loadEnv();
    for (const auto& [key, value] : std::map(table->begin(), table->end())) std::cout << key << ':' << value << ' ';
  };
  EXPECT_EQ(inChild(program, {"A=old", "B=x=y", "C=", "a=2", "A=1", "=D", "E"}), (Outcome{0, ":E A:1 B:x=y C: a:2 "}));
}

}  // namespace
}  // namespace tolvane::test
