// Only the child of this test may use the libraries: their state has to be made after the child's exit hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "platform/json/writer.hpp"
#include "platform/logger.hpp"
#include "service/configuration.hpp"
#include "service/util.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

/// Reaches all that the libraries keep for the whole process: the environment, the log handlers and the null node.
void useTheLibraries() {
  std::cout << exec("/usr/bin/env").stdoutText << envToTable()->at("STAGE") << '\n';
  std::ignore = loadProjectConfig("tolvane.json");
  std::cout << json::pretty(nullNode()) << '\n';
}

struct Workspace {
  ~Workspace() { useTheLibraries(); }
};

TEST(ProcessExit, TheLibrariesStillWorkInAStaticDestructorAndAnAtexitHandler) {
  const TempDir project;
  project.write("tolvane.json", R"({"name": "p", "steps": {"build": {}}})");
  const auto program = [&] {
    std::filesystem::current_path(project.path());
    static const Workspace workspace;
    std::atexit(useTheLibraries);
    addLogHandler(LogLevel::warn, [](LogLevel, std::string_view text) { std::cout << text << '\n'; });
    useTheLibraries();
    std::exit(EXIT_SUCCESS);  // Under the sanitizers, this also looks for leaks.
  };
  const std::string oneUse =
      "STAGE=last\nEMPTY=\nlast\nStep build uses 'sh' as its command but has no cmdInput.\nnull\n";
  EXPECT_EQ(inChild(program, {"STAGE=last", "EMPTY="}), (Outcome{0, repeat(oneUse, 3)}));
}

}  // namespace
}  // namespace tolvane::test
