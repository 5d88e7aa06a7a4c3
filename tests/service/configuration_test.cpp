// Nothing here calls initConfigurationModule: the loaders work without it.
#include "service/configuration.hpp"

#include <gtest/gtest.h>

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"
#include "platform/logger.hpp"
#include "selfcheck/testutil.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

using namespace std::string_literals;
using Strings = std::vector<std::string>;

// The space at the end belongs to the message.
const std::string notAnObject = "AssertionError: node.kind == JObject ";

/// What the loader makes of a file with this content.
auto load(auto loader, std::string_view json) { return loader(TempDir{}.write("file.json", json)); }

// Each pair holds a JSON text and the failure it must cause, or "no failure". The JSON is also the
// label of a failed comparison.
void expectFailures(auto loader, const TextPairs& cases) {
  for (const auto& row : cases) EXPECT_EQ(failureOf([&] { load(loader, row.first); }), row.second) << row.first;
}

// Users are held by shared pointers, so the comparisons below must look at the records behind the
// pointers and cope with a null one.
std::shared_ptr<UserRecord> user(const char* name, const char* hashedPwd) {
  return std::make_shared<UserRecord>(UserRecord{.name = name, .hashedPwd = hashedPwd});
}

TEST(Equality, UsersAreComparedByName) {
  EXPECT_TRUE(user("a", "1") == user("a", "2"));
  EXPECT_TRUE(user("a", "1") != user("A", "1"));
  EXPECT_TRUE(user("a", "1") != std::shared_ptr<UserRecord>{});
  // The passwords differ and the order is reversed, yet the lists count as the same, because names
  // alone decide.
  EXPECT_TRUE(sameContents(std::vector{user("a", "1"), user("b", "1")}, {user("b", "2"), user("a", "2")}));
}

TEST(Equality, ProjectsAreComparedByEveryTextAndEveryVariable) {
  // The four texts are empty but present, which is what sets them apart from the reset ones
  // further down.
  const auto project = [](std::initializer_list<StringTable::Entry> variables) {
    return ProjectDefinition{"", "", "", "", newStringTable(modeCaseSensitive, variables)};
  };
  // The order of the variables does not matter; the case of their names, their values and their
  // number do.
  EXPECT_TRUE(project({{"A", "1"}, {"B", "2"}}) == project({{"B", "2"}, {"A", "1"}}));
  EXPECT_FALSE(project({{"A", "1"}}) == project({{"a", "1"}}));
  EXPECT_FALSE(project({{"A", "1"}}) == project({{"A", "2"}}));
  EXPECT_FALSE(project({{"A", "1"}}) == project({{"A", "1"}, {"B", "2"}}));
  // Takes each text in turn through a pointer to member and makes it absent. An absent text must
  // not equal the empty one, so leaving a field out of the comparison would show here.
  for (const auto field : {&ProjectDefinition::cfgFilePath, &ProjectDefinition::defaultBranch, &ProjectDefinition::name,
                           &ProjectDefinition::repo}) {
    ProjectDefinition other = project({});
    (other.*field).reset();
    EXPECT_FALSE(project({}) == other);
  }
}

TEST(MemberAccess, OnlyAnAbsentMemberGivesTheSharedNull) {
  const json::Value object = json::parse(R"({"Name": null})");
  // Addresses are compared, because the member that is present is null as well and its value alone
  // would not tell the two apart. The lookup minds case: "name" does not find "Name".
  EXPECT_EQ(&getIfExists(object, "name"), &nullNode());
  EXPECT_EQ(&getIfExists(object, "Name"), &object.members().front().value);
  EXPECT_EQ(&getOrFail(object, "Name", "thing"), &object.members().front().value);
}

TEST(Loaders, NeedAReadableRegularFile) {
  const TempDir directory;
  // Holds the required keys of all three loaders, so one file can serve each of them.
  const std::string file = directory.write("file", R"({"authSecret": "", "name": "", "steps": {}, "state": ""})");
  std::filesystem::create_symlink(file, directory.path("link"));

  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> loaders{
      {"tolvane config", loadTolvaneConfig}, {"project config", loadProjectConfig}, {"status", loadBuildStatus}};
  for (const auto& loader : loaders) {
    const auto failureFor = [&](const std::string& path) { return failureOf([&] { loader.second(path); }); };
    EXPECT_EQ(failureFor(directory.path("link")), "no failure");
    // The last path has a zero byte after the name of an existing file. Cut off at that byte, as a
    // C string would be, it would open, so the loader must refuse the whole string. /dev/null
    // exists but is not a regular file.
    for (const std::string& path : {""s, directory.path(), directory.path("missing"), "/dev/null"s, file + '\0'}) {
      EXPECT_EQ(failureFor(path), "Exception: " + loader.first + " file not found: " + path);
    }
    // A regular file that opens but cannot be read, even by root.
    EXPECT_EQ(failureFor("/proc/self/mem"), "IOError: cannot read from file: /proc/self/mem");
  }
}

TEST(TolvaneConfig, KeepsOrderRepeatsAndEmptyTexts) {
  const TolvaneConfig config = load(loadTolvaneConfig, R"({
    "artifactsRepo": "", "authSecret": "secret",
    "users": [{"name": "u", "hashedPwd": "1"}, {"name": "u", "hashedPwd": "2"}],
    "projects": [
      {"name": "p", "repo": "r", "cfgFilePath": "", "defaultBranch": "b", "envVars": {"V": "1", "v": 2, "V": "3"}},
      {"name": "p", "repo": "s"}]})");
  EXPECT_EQ(config.artifactsRepo, "");
  EXPECT_EQ(config.authSecret, "secret");
  ASSERT_EQ(config.users.size(), 2);
  EXPECT_EQ(config.users[0]->hashedPwd, "1");
  EXPECT_EQ(config.users[1]->hashedPwd, "2");
  // In the first project the later "V" replaces the earlier one, giving "3", while "v" is a
  // separate variable whose number reads as an empty text. The second project gets the default
  // path and branch.
  const std::vector<ProjectDefinition> projects{
      {"", "b", "p", "r", newStringTable(modeCaseSensitive, {{"V", "3"}, {"v", ""}})},
      {"tolvane.json", "master", "p", "s"}};
  EXPECT_EQ(config.projects, projects);
}

TEST(TolvaneConfig, MistypedValuesReadAsDefaults) {
  // A key with a value of the wrong type still counts as present, so nothing is reported missing.
  // The name reads as empty, the path and the branch as their defaults, and an array in place of
  // the variables gives none.
  const TolvaneConfig config = load(loadTolvaneConfig, R"({
    "artifactsRepo": 1, "authSecret": null, "users": {"name": "u"},
    "projects": [{"name": 1, "repo": [], "cfgFilePath": null, "defaultBranch": true, "envVars": ["V"]}]})");
  EXPECT_EQ(config.artifactsRepo, "artifacts");
  EXPECT_EQ(config.authSecret, "");
  EXPECT_TRUE(config.users.empty());
  EXPECT_EQ(config.projects, (std::vector<ProjectDefinition>{{"tolvane.json", "master", "", ""}}));
}

TEST(TolvaneConfig, ReportsTheFirstFault) {
  // The rows fix the order of the checks: projects in their order, then users, then authSecret.
  // With a null project and an incomplete user, for example, the project is reported. The last row
  // shows that a key in another case does not count.
  const TextPairs cases{
      {"[]", notAnObject},
      {R"({"users": [{}], "projects": [null, {}]})", notAnObject},
      {R"({"users": [{}], "projects": [{}, null]})", "Exception: project definition missing key name"},
      {R"({"users": [{}], "projects": [{"name": ""}]})", "Exception: project definition missing key repo"},
      {R"({"users": ["u"]})", notAnObject},
      {R"({"users": [{}]})", "Exception: user record missing key name"},
      {R"({"users": [{"name": ""}]})", "Exception: user record missing key hashedPwd"},
      {R"({"AuthSecret": ""})", "Exception: tolvane config missing key authSecret"},
  };
  expectFailures(loadTolvaneConfig, cases);
}

// The tuple copies the fields, so a temporary step may be passed. A field added to Step is not
// compared until it is listed here too.
auto fieldsOf(const Step& step) {
  return std::tuple{step.name,     step.stepCmd, step.workingDir,  step.artifacts,
                    step.cmdInput, step.depends, step.expectedEnv, step.dontSkip};
}

TEST(ProjectConfig, ReadsStepsUnderTheirKeys) {
  // The second "full" replaces the first completely, so three steps remain. A step's name is its
  // key, whatever "name" says inside. Elements of "depends" that are not texts keep their places
  // as empty texts, but a text in place of the list gives an empty list, and the text "true" does
  // not set dontSkip.
  const ProjectConfig config = load(loadProjectConfig, R"({"name": "p", "steps": {
    "full": {"stepCmd": "replaced"},
    "Full": {},
    "mistyped": {"stepCmd": 1, "workingDir": null, "depends": "a", "dontSkip": "true"},
    "full": {"name": "ignored", "stepCmd": "make", "workingDir": "", "dontSkip": true,
             "artifacts": ["b", "a"], "cmdInput": ["c"], "depends": ["d", 1, null], "expectedEnv": ["e"]}}})");
  EXPECT_EQ(config.name, "p");
  EXPECT_EQ(config.versionCmd, "git describe --tags --always");
  EXPECT_EQ(config.steps.size(), 3);
  EXPECT_EQ(fieldsOf(config.steps.at("full")),
            fieldsOf({"full", "make", "", {"b", "a"}, {"c"}, {"d", "", ""}, {"e"}, true}));
  EXPECT_EQ(fieldsOf(config.steps.at("Full")), fieldsOf({"Full", "sh", "."}));
  EXPECT_EQ(fieldsOf(config.steps.at("mistyped")), fieldsOf({"mistyped", "sh", "."}));
  EXPECT_EQ(failureOf([&] { std::ignore = config.steps.at("FULL"); }), "KeyError: key not found: FULL");
}

TEST(ProjectConfig, ReportsTheFirstFault) {
  // Steps are read before the name is looked for, so a null step is reported although the name is
  // missing too. In the last row both keys are present with null, which is enough: there are no
  // steps and the name is empty.
  const TextPairs cases{
      {"null", notAnObject},
      {"{}", "Exception: project configuration is missing steps definition"},
      {R"({"steps": {"a": null}})", notAnObject},
      {R"({"steps": {}})", "Exception: project configuration missing key name"},
      {R"({"steps": null, "name": null})", "no failure"},
  };
  expectFailures(loadProjectConfig, cases);
}

TEST(ProjectConfig, WarnsOfEachShellStepWithoutInputBeforeItMissesTheName) {
  const auto program = [] {
    // The handler is added in the child, so it does not stay behind for later tests.
    addLogHandler(LogLevel::all, [](LogLevel level, std::string_view text) {
      std::cout << logLevelName(level) << ' ' << text << '\n';
    });
    std::cout << failureOf([] {
      // "z" warns through the default command. "fed" has one element, and that counts even though
      // it is not a text; "SH" is not "sh"; the mistyped input of "a" reads as an empty list, so
      // it warns as well.
      load(loadProjectConfig, R"({"steps": {
        "z": {}, "fed": {"cmdInput": [1]}, "other": {"stepCmd": "SH"}, "a": {"stepCmd": "sh", "cmdInput": "x"}}})");
    });
  };
  EXPECT_EQ(inChild(program), (Outcome{0,
                                       "WARN Step z uses 'sh' as its command but has no cmdInput.\n"
                                       "WARN Step a uses 'sh' as its command but has no cmdInput.\n"
                                       "Exception: project configuration missing key name"}));
}

TEST(BuildStatus, NeedsOnlyAState) {
  // The key has to exist, but its value may have the wrong type and then reads as empty.
  const BuildStatus status = load(loadBuildStatus, R"({"state": 1})");
  EXPECT_EQ(status.state, "");
  EXPECT_EQ(status.details, "");
  expectFailures(loadBuildStatus, {{"1", notAnObject}, {"{}", "Exception: build status missing key state"}});
}

TEST(RunRequest, NeedsEveryKeyInOrder) {
  std::string members;
  // The object grows by one key a turn, so each turn lacks the current key and those after it, and
  // the message must name the current one. The comma left at the end is accepted.
  for (const std::string& key : Strings{"projectName", "stepName", "buildRef", "workspaceDir", "forceRebuild"}) {
    EXPECT_EQ(failureOf([&] { std::ignore = parseRunRequest('{' + members + '}'); }),
              "Exception: RunRequest missing key " + key);
    members += '"' + key + "\": 1,";
  }
  // The value 1 has the wrong type for every member, so the texts become empty and the flag false.
  EXPECT_EQ(toText(parseRunRequest('{' + members + '}')), toText(RunRequest{"", "", "", "", false}));
  EXPECT_EQ(failureOf([] { std::ignore = parseRunRequest("[]"); }), notAnObject);
  EXPECT_EQ(failureOf([] { std::ignore = parseRunRequest(""); }), "JsonParsingError: input(1, 0) Error: { expected");
}

TEST(Forms, HaveTheirMembersInAFixedOrder) {
  // An absent text is written as null, whereas an empty one, such as buildRef below, is written as
  // "".
  EXPECT_EQ(toText(BuildStatus{.state = "failed"}), "{\n  \"state\": \"failed\", \n  \"details\": null\n}");
  EXPECT_EQ(toText(RunRequest{.projectName = "p", .stepName = "build", .buildRef = "", .forceRebuild = true}),
            "{\n  \"projectName\": \"p\", \n  \"stepName\": \"build\", \n  \"buildRef\": \"\", \n"
            "  \"workspaceDir\": null, \n  \"forceRebuild\": true\n}");
  // The fields are given in the order of the struct, which is not that of the written form. The
  // variables are left out of that form.
  const ProjectDefinition project{"c", "b", "n", "r", newStringTable(modeCaseSensitive, {{"V", "1"}})};
  EXPECT_EQ(json::pretty(toJson(project)),
            "{\n  \"name\": \"n\", \n  \"cfgFilePath\": \"c\", \n  \"defaultBranch\": \"b\", \n  \"repo\": \"r\"\n}");
}

TEST(Forms, ReadBack) {
  // The suffix s keeps the zero byte and what follows it. The last three bytes encode half of a
  // surrogate pair, which is not valid UTF-8 and must still come back unchanged.
  const std::string awkward = "\"\\\n\0\u00E9\U0001F600\xED\xA0\xBD"s;
  EXPECT_EQ(load(loadBuildStatus, toText(BuildStatus{.details = awkward})).details, awkward);
  const std::string text = toText(RunRequest{awkward, "step", "ref", "dir", true});
  // The request is compared by its text: writing, reading and writing again must give the same.
  EXPECT_EQ(toText(parseRunRequest(text)), text);
}

}  // namespace
}  // namespace tolvane::test
