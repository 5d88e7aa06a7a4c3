// The check messages, their positions included, are fixed labels and part of the report's contract.
#include "selfcheck/tconfiguration.hpp"

#include <memory>
#include <vector>

#include "platform/call_trace.hpp"
#include "selfcheck/check_runner.hpp"
#include "selfcheck/testutil.hpp"
#include "service/configuration.hpp"

namespace tolvane {
namespace {

// Compares the main configuration fixture with records built by hand. If the load raises,
// `runCase` reports that and none of the checks below run.
void checkTolvaneConfig() {
  const CallFrame frame{__func__};
  const TolvaneConfig cfg = loadTolvaneConfig("src/test/json/tolvane.config.json");
  // Users are shared pointers, but `==` on them compares the names behind them, so freshly made
  // records can match loaded ones; `hashedPwd` takes no part.
  const std::vector expectedUsers{
      std::make_shared<UserRecord>(UserRecord{.name = "alice@example.org", .hashedPwd = "dummyhash"}),
      std::make_shared<UserRecord>(UserRecord{.name = "bob@example.org", .hashedPwd = "dummyhash"}),
  };
  // Every field counts here, `envVars` by its entries. Each project needs a table, even an empty
  // one, because the comparison dereferences the pointer. "tolvane.json" and "master" equal the
  // loader's defaults, so a fixture that omits those keys matches as well.
  const std::vector<ProjectDefinition> expectedProjects{
      {.cfgFilePath = "plumcap.json",
       .defaultBranch = "deploy",
       .name = "test-project-1",
       .repo = "/non-existent/dir",
       .envVars = newStringTable(modeCaseSensitive, {{"VAR1", "value"}})},
      {.cfgFilePath = "tolvane.json",
       .defaultBranch = "master",
       .name = "test-tolvane",
       .repo = "https://git.example.org/tolvane.git",
       .envVars = newStringTable(modeCaseSensitive)},
  };

  checkCondition(cfg.artifactsRepo == "artifacts",
                 R"(tconfiguration(24,24): Check failed: cfg.artifactsRepo == "artifacts")");
  checkCondition(cfg.authSecret == "swap this",
                 R"(tconfiguration(25,21): Check failed: cfg.authSecret == "swap this")");
  // Order is free. The expected names are distinct, so equal length makes the match one to one:
  // {A, B} fits {B, A}, but not {A, A}, where B is not found.
  checkCondition(sameContents(expectedUsers, cfg.users),
                 "tconfiguration(26,18): Check failed: sameContents(expectedUsers, cfg.users)");
  checkCondition(sameContents(expectedProjects, cfg.projects),
                 "tconfiguration(27,18): Check failed: sameContents(expectedProjects, cfg.projects)");
}

// Checks one project fixture with two steps. `at` returns a copy of the step and raises `KeyError`
// for an unknown name, which ends the case at that check.
void checkProjectConfig() {
  const CallFrame frame{__func__};
  const ProjectConfig pc = loadProjectConfig("src/test/json/test-project-1.config.json");

  checkCondition(pc.name == "test-project-1", R"(tconfiguration(33,14): Check failed: pc.name == "test-project-1")");
  // Differs from the loader's default, which has `--tags` in place of `--all`, so it passes only
  // if the key was read.
  checkCondition(pc.versionCmd == "git describe --all --always",
                 R"(tconfiguration(34,20): Check failed: pc.versionCmd == "git describe --all --always")");
  checkCondition(pc.steps.size() == 2, "tconfiguration(35,19): Check failed: pc.steps.len == 2");

  checkCondition(pc.steps.at("build").name == "build",
                 R"(tconfiguration(38,29): Check failed: pc.steps["build"].name == "build")");
  // The operand is the constant side of the comparison: a failure adds the line "true was true".
  checkCondition(pc.steps.at("build").dontSkip,
                 R"(tconfiguration(39,33): Check failed: pc.steps["build"].dontSkip == true)", {{"true", true}});
  checkCondition(pc.steps.at("build").stepCmd == "cust-build",
                 R"(tconfiguration(40,32): Check failed: pc.steps["build"].stepCmd == "cust-build")");
  checkCondition(pc.steps.at("build").workingDir == "dir1",
                 R"(tconfiguration(41,35): Check failed: pc.steps["build"].workingDir == "dir1")");
  // The braced list becomes an initializer list of `std::string`, the default of the template, so
  // elements compare by text.
  checkCondition(
      sameContents(pc.steps.at("build").artifacts, {"bin1", "doc1"}),
      R"(tconfiguration(42,18): Check failed: sameContents(pc.steps["build"].artifacts, @ ["bin1", "doc1"]))");
  checkCondition(sameContents(pc.steps.at("build").depends, {"test"}),
                 R"(tconfiguration(43,18): Check failed: sameContents(pc.steps["build"].depends, @ ["test"]))");
  checkCondition(sameContents(pc.steps.at("build").expectedEnv, {"VAR1"}),
                 R"(tconfiguration(44,18): Check failed: sameContents(pc.steps["build"].expectedEnv, @ ["VAR1"]))");
  checkCondition(
      sameContents(pc.steps.at("build").cmdInput, {"test", "this"}),
      R"(tconfiguration(45,18): Check failed: sameContents(pc.steps["build"].cmdInput, @ ["test", "this"]))");

  checkCondition(pc.steps.at("test").name == "test",
                 R"(tconfiguration(48,28): Check failed: pc.steps["test"].name == "test")");
  checkCondition(!pc.steps.at("test").dontSkip,
                 R"(tconfiguration(49,32): Check failed: pc.steps["test"].dontSkip == false)", {{"false", false}});
  // With this command and the empty `cmdInput` checked below, `readSteps` logs a warning for this
  // step if the log filter admits it.
  checkCondition(pc.steps.at("test").stepCmd == "sh",
                 R"(tconfiguration(50,31): Check failed: pc.steps["test"].stepCmd == "sh")");
  checkCondition(pc.steps.at("test").workingDir == ".",
                 R"(tconfiguration(51,34): Check failed: pc.steps["test"].workingDir == ".")");
  // Against an empty list only the lengths matter: the result is true just when the loaded list is
  // empty.
  checkCondition(sameContents(pc.steps.at("test").artifacts, {}),
                 R"(tconfiguration(52,18): Check failed: sameContents(pc.steps["test"].artifacts, @ []))");
  checkCondition(sameContents(pc.steps.at("test").depends, {}),
                 R"(tconfiguration(53,18): Check failed: sameContents(pc.steps["test"].depends, @ []))");
  checkCondition(sameContents(pc.steps.at("test").expectedEnv, {}),
                 R"(tconfiguration(54,18): Check failed: sameContents(pc.steps["test"].expectedEnv, @ []))");
  checkCondition(sameContents(pc.steps.at("test").cmdInput, {}),
                 R"(tconfiguration(55,18): Check failed: sameContents(pc.steps["test"].cmdInput, @ []))");
}

// Covers the one required and the one optional key of a status; without `state` the load raises
// before any check.
void checkBuildStatus() {
  const CallFrame frame{__func__};
  const BuildStatus st = loadBuildStatus("src/test/json/test-status.json");

  checkCondition(st.state == "failed", R"(tconfiguration(61,15): Check failed: st.state == "failed")");
  checkCondition(st.details == "some very good reason",
                 R"(tconfiguration(62,17): Check failed: st.details == "some very good reason")");
}

}  // namespace

// The cases are independent: each loads its own fixture, and unless the abort switch is set, a
// failure in one does not keep the next from running.
void runConfigurationSuite() {
  const CallFrame frame{"tconfiguration"};
  startSuite("load and save configuration objects");
  runCase("loadTolvaneConfig", checkTolvaneConfig);
  runCase("loadProjectConfig", checkProjectConfig);
  runCase("loadBuildStatus", checkBuildStatus);
}

}  // namespace tolvane
