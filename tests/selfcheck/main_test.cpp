// Runs the real executable and compares everything it prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "platform/file.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

// Each test gets its own empty directory. The executable reads its fixtures by paths relative to
// the current directory, so starting it elsewhere is enough to feed it other files.
class SelfCheck : public testing::Test {
 protected:
  // The default for the further switch is a variable without effect, which lets both kinds of run
  // share one list of switches.
  static Outcome runIn(const std::string& path, const std::string& furtherSwitch = "UNRELATED=") {
    return inChild([&] { execIn(path); }, {"SELFCHECK_NO_COLOR=", furtherSwitch});
  }

  // Replaces the calling process on success, so it must run inside inChild. The directory change
  // stays in that child too.
  static void execIn(const std::string& path) {
    std::filesystem::current_path(path);
    ::execl(SELFCHECK_PATH, SELFCHECK_PATH, "--arguments", "are ignored", nullptr);
  }

  void writeFixture(const std::string& name, std::string_view json) { directory.write("src/test/json/" + name, json); }

  const TempDir directory;
  const std::string cleanReport = readFile(REPOSITORY_ROOT "/tests/selfcheck/clean_report.txt");
  // The cases before this point print the same for all the fixtures here, so every expected report
  // starts with them. If the marker were not found, this would be the entire clean report.
  const std::string untilConfigurationCases = cleanReport.substr(0, cleanReport.find("  [OK] loadTolvaneConfig"));
};

TEST_F(SelfCheck, ACleanRun) { EXPECT_EQ(runIn(REPOSITORY_ROOT), (Outcome{0, cleanReport})); }

TEST_F(SelfCheck, EveryCheckThatAFixtureCanFailHasItsMessage) {
  // "Swap this" differs from the expected text in one capital letter, so the check must compare
  // case.
  writeFixture("tolvane.config.json", R"({"artifactsRepo": "", "authSecret": "Swap this"})");
  // Every member here differs from what its check expects. The empty "build" falls back to
  // defaults, the third step makes the count wrong, and each [1] becomes a list with one empty
  // text, which is enough to differ from an expected empty list.
  writeFixture("test-project-1.config.json", R"({"name": "other", "steps": {"build": {}, "third": {}, "test": {
    "dontSkip": true, "stepCmd": "", "workingDir": "",
    "artifacts": [1], "depends": [1], "expectedEnv": [1], "cmdInput": [1]}}})");
  writeFixture("test-status.json", R"({"state": "Failed"})");

  const std::string firstCheck = "    tconfiguration(24,24): Check failed: cfg.artifactsRepo == \"artifacts\"\n";
  // With the abort switch the run stops at this first message: no result line, and exit code 1
  // where the full run gives 3.
  EXPECT_EQ(runIn(directory.path(), "SELFCHECK_ABORT_ON_ERROR="), (Outcome{1, untilConfigurationCases + firstCheck}));

  const std::string report = untilConfigurationCases + firstCheck +
                             R"(    tconfiguration(25,21): Check failed: cfg.authSecret == "swap this"
    tconfiguration(26,18): Check failed: sameContents(expectedUsers, cfg.users)
    tconfiguration(27,18): Check failed: sameContents(expectedProjects, cfg.projects)
  [FAILED] loadTolvaneConfig
    tconfiguration(33,14): Check failed: pc.name == "test-project-1"
    tconfiguration(34,20): Check failed: pc.versionCmd == "git describe --all --always"
    tconfiguration(35,19): Check failed: pc.steps.len == 2
    tconfiguration(39,33): Check failed: pc.steps["build"].dontSkip == true
    true was true
    tconfiguration(40,32): Check failed: pc.steps["build"].stepCmd == "cust-build"
    tconfiguration(41,35): Check failed: pc.steps["build"].workingDir == "dir1"
    tconfiguration(42,18): Check failed: sameContents(pc.steps["build"].artifacts, @ ["bin1", "doc1"])
    tconfiguration(43,18): Check failed: sameContents(pc.steps["build"].depends, @ ["test"])
    tconfiguration(44,18): Check failed: sameContents(pc.steps["build"].expectedEnv, @ ["VAR1"])
    tconfiguration(45,18): Check failed: sameContents(pc.steps["build"].cmdInput, @ ["test", "this"])
    tconfiguration(49,32): Check failed: pc.steps["test"].dontSkip == false
    false was false
    tconfiguration(50,31): Check failed: pc.steps["test"].stepCmd == "sh"
    tconfiguration(51,34): Check failed: pc.steps["test"].workingDir == "."
    tconfiguration(52,18): Check failed: sameContents(pc.steps["test"].artifacts, @ [])
    tconfiguration(53,18): Check failed: sameContents(pc.steps["test"].depends, @ [])
    tconfiguration(54,18): Check failed: sameContents(pc.steps["test"].expectedEnv, @ [])
    tconfiguration(55,18): Check failed: sameContents(pc.steps["test"].cmdInput, @ [])
  [FAILED] loadProjectConfig
    tconfiguration(61,15): Check failed: st.state == "failed"
    tconfiguration(62,17): Check failed: st.details == "some very good reason"
  [FAILED] loadBuildStatus
)";
  // Three cases fail, however many checks fail in each, hence the 3.
  EXPECT_EQ(runIn(directory.path()), (Outcome{3, report}));
}

TEST_F(SelfCheck, EachListCheckLooksAtItsOwnListInItsOwnDirection) {
  // A repeated user or project hides the expected other one. A step's list may repeat an expected element.
  const std::string user = R"({"name": "alice@example.org", "hashedPwd": ""},)";
  const std::string project = R"({"name": "test-tolvane", "repo": "https://git.example.org/tolvane.git"},)";
  // repeat leaves a comma after the last element, which the reader accepts. Two users named alice
  // match the expected list in length, and each is found in it; the check fails because it
  // searches in the other direction, for the expected users among the loaded ones.
  writeFixture("tolvane.config.json", R"({"authSecret": "swap this", "users": [)" + repeat(user, 2) +
                                          R"(], "projects": [)" + repeat(project, 2) + "]}");
  // For a step the search starts from the loaded list: "doc1" twice is as long as "bin1", "doc1",
  // and both are found, so the check passes. The lists of "test" are expected to be empty, so one
  // element in "depends" and one in "cmdInput" fail by length.
  writeFixture("test-project-1.config.json", R"({"name": "test-project-1", "versionCmd": "git describe --all --always",
    "steps": {"test": {"depends": ["x"], "cmdInput": ["x"]},
              "build": {"stepCmd": "cust-build", "workingDir": "dir1", "dontSkip": true, "artifacts": ["doc1", "doc1"],
                        "depends": ["test"], "expectedEnv": ["VAR1"], "cmdInput": ["this", "this"]}}})");
  // The real status file keeps the third case passing, which leaves two failed cases and exit code
  // 2.
  writeFixture("test-status.json", readFile(REPOSITORY_ROOT "/src/test/json/test-status.json"));

  const std::string report = untilConfigurationCases +
                             R"(    tconfiguration(26,18): Check failed: sameContents(expectedUsers, cfg.users)
    tconfiguration(27,18): Check failed: sameContents(expectedProjects, cfg.projects)
  [FAILED] loadTolvaneConfig
    tconfiguration(53,18): Check failed: sameContents(pc.steps["test"].depends, @ [])
    tconfiguration(55,18): Check failed: sameContents(pc.steps["test"].cmdInput, @ [])
  [FAILED] loadProjectConfig
  [OK] loadBuildStatus
)";
  EXPECT_EQ(runIn(directory.path()), (Outcome{2, report}));

  // With one list filled at a time, a check that looked at another would stay silent.
  for (const std::string list : {"artifacts", "depends", "expectedEnv", "cmdInput"}) {
    // The empty "build" has to be there: its checks come before those of "test", and a missing key
    // would end the case too early.
    writeFixture("test-project-1.config.json",
                 R"({"name": "", "steps": {"build": {}, "test": {")" + list + R"(": [1]}}})");
    // The empty name and the defaults of "build" cause other messages as well, so the test
    // searches for the one that matters instead of comparing the report.
    EXPECT_NE(runIn(directory.path()).out.find(R"(pc.steps["test"].)" + list), std::string::npos) << list;
  }
}

TEST_F(SelfCheck, ARaisedFailureEndsItsCaseWithATrace) {
  // Name, version command and the count of two steps are right, so the checks before the lookup
  // stay silent. "Build" does not serve for "build", because step names keep their case.
  writeFixture("test-project-1.config.json", R"({"name": "test-project-1",
    "versionCmd": "git describe --all --always", "steps": {"Build": {}, "test": {}}})");
  writeFixture("test-status.json", "{\n  state: 1}");

  // No tolvane.config.json was written, so the first case fails on the missing file. Frames are
  // listed from the outermost inwards and include just the calls still running: the trace for the
  // missing key has no loader in it, since the project file had already been loaded.
  const std::string report = untilConfigurationCases + R"(Traceback (most recent call last)
tconfiguration.cpp tconfiguration
tconfiguration.cpp checkTolvaneConfig
configuration.cpp loadTolvaneConfig
util.cpp raiseEx

    Unhandled exception: tolvane config file not found: src/test/json/tolvane.config.json
  [FAILED] loadTolvaneConfig
Traceback (most recent call last)
tconfiguration.cpp tconfiguration
tconfiguration.cpp checkProjectConfig

    Unhandled exception: key not found: build
  [FAILED] loadProjectConfig
Traceback (most recent call last)
tconfiguration.cpp tconfiguration
tconfiguration.cpp checkBuildStatus
configuration.cpp loadBuildStatus
reader.cpp parseFile

    Unhandled exception: src/test/json/test-status.json(2, 7) Error: string literal as key expected
  [FAILED] loadBuildStatus
)";
  EXPECT_EQ(runIn(directory.path()), (Outcome{3, report}));
}

TEST_F(SelfCheck, TheFatalHandlersAreInPlaceBeforeTheFirstLine) {
  // The pipe is made in the child, so closing its reading end there leaves no reader at all.
  // Standard output stays connected to it across the exec, and the first write raises SIGPIPE.
  const auto intoAPipeNobodyReads = [] {
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe(ends.data()), 0);
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    execIn(REPOSITORY_ROOT);
  };
  // Nothing can arrive on standard output. The trace ends in testutil, so the signal came while
  // that module was running, and the exit code is the handler's 1.
  EXPECT_EQ(inChild(intoAPipeNobodyReads),
            (Outcome{1, "", traceback + "testutil.cpp testutil\nSIGPIPE: write to a pipe that nobody reads\n"}));
}

}  // namespace
}  // namespace tolvane::test
