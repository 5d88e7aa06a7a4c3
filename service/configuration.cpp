/*
 * Turns JSON files and request text into configuration records, and some of those records back
 * into JSON. A loader checks that its file is there, parses it into a tree of values and picks the
 * members it needs. `getIfExists` answers a missing member with a shared null node, on which the
 * caller's default applies, while `getOrFail` raises and names the key. Nested lists and tables
 * are built by small reader functions, one per kind of element.
 */
#include "service/configuration.hpp"

#include <utility>

#include "platform/call_trace.hpp"
#include "platform/file.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"
#include "platform/logger.hpp"
#include "service/util.hpp"

// The order in which members are read decides which of several faults is reported. Braced initialisers are evaluated
// from left to right, so it is the order in which they are written.

namespace tolvane {
namespace {

// Looks for the file first, so a missing one is reported with its kind: "status" and x.json give
// "status file not found: x.json".
json::Value parseExistingFile(const std::string& path, std::string_view kind) {
  if (!isRegularFile(path)) raiseEx(std::string{kind} + " file not found: " + path);
  return json::parseFile(path);
}

// Keeps the array's order. The element type is deduced from the reader function, so `readProject`
// yields a list of `ProjectDefinition`.
template <class Element>
std::vector<Element> readList(const json::Value& array, Element (&readElement)(const json::Value&)) {
  std::vector<Element> list;
  list.reserve(array.elements().size());
  for (const json::Value& element : array.elements()) list.push_back(readElement(element));
  return list;
}

std::string readText(const json::Value& value) { return value.asText(); }

// Returns a table even when there are no entries, never null, because comparing projects
// dereferences it.
std::shared_ptr<StringTable> readEnvVars(const json::Value& object) {
  auto table = newStringTable(modeCaseSensitive);
  table->reserve(object.members().size());
  for (const auto& [name, value] : object.members()) table->set(name, value.asText());
  return table;
}

ProjectDefinition readProject(const json::Value& project) {
  const CallFrame frame{__func__};
  // A project that lacks both `name` and `repo` is reported for `name`, which is read first.
  return {.cfgFilePath = getIfExists(project, "cfgFilePath").asText("tolvane.json"),
          .defaultBranch = getIfExists(project, "defaultBranch").asText("master"),
          .name = getOrFail(project, "name", "project definition").asText(),
          .repo = getOrFail(project, "repo", "project definition").asText(),
          .envVars = readEnvVars(getIfExists(project, "envVars"))};
}

std::shared_ptr<UserRecord> readUser(const json::Value& user) {
  const CallFrame frame{__func__};
  return std::make_shared<UserRecord>(UserRecord{.name = getOrFail(user, "name", "user record").asText(),
                                                 .hashedPwd = getOrFail(user, "hashedPwd", "user record").asText()});
}

// The name is the step's key in `steps`, not a member of its own object.
Step readStep(const std::string& name, const json::Value& step) {
  const CallFrame frame{__func__};
  return {.name = name,
          .stepCmd = getIfExists(step, "stepCmd").asText("sh"),
          .workingDir = getIfExists(step, "workingDir").asText("."),
          .artifacts = readList(getIfExists(step, "artifacts"), readText),
          .cmdInput = readList(getIfExists(step, "cmdInput"), readText),
          .depends = readList(getIfExists(step, "depends"), readText),
          .expectedEnv = readList(getIfExists(step, "expectedEnv"), readText),
          .dontSkip = getIfExists(step, "dontSkip").asFlag()};
}

Table<Step> readSteps(const json::Value& object) {
  Table<Step> steps;
  steps.reserve(64);
  for (const auto& [name, definition] : object.members()) {
    Step step = readStep(name, definition);
    // An omitted `stepCmd` has become "sh" by now, so it is treated like a written one. The test
    // must precede the `set` below, which moves the step away.
    if (step.stepCmd == "sh" && step.cmdInput.empty() && logFilterAdmits(LogLevel::warn)) {
      logText(LogLevel::warn, "Step " + name + " uses 'sh' as its command but has no cmdInput.");
    }
    steps.set(name, std::move(step));
  }
  return steps;
}

}  // namespace

bool operator==(const std::shared_ptr<UserRecord>& a, const std::shared_ptr<UserRecord>& b) {
  // Two users are equal when their names are, or when both pointers are null. The raw pointers are
  // compared because `a == b` would call this operator again without end.
  return a && b ? a->name == b->name : a.get() == b.get();
}

bool operator==(const ProjectDefinition& a, const ProjectDefinition& b) {
  // Both tables must exist; they are compared by their entries, not by address.
  return *a.envVars == *b.envVars && a.name == b.name && a.cfgFilePath == b.cfgFilePath &&
         a.defaultBranch == b.defaultBranch && a.repo == b.repo;
}

TolvaneConfig loadTolvaneConfig(const std::string& path) {
  const CallFrame frame{__func__};
  const json::Value root = parseExistingFile(path, "tolvane config");
  // Read ahead of the rest, so a faulty project is reported before a missing `authSecret`.
  auto projects = readList(getIfExists(root, "projects"), readProject);
  auto users = readList(getIfExists(root, "users"), readUser);
  return {.artifactsRepo = getIfExists(root, "artifactsRepo").asText("artifacts"),
          .authSecret = getOrFail(root, "authSecret", "tolvane config").asText(),
          .projects = std::move(projects),
          .users = std::move(users)};
}

ProjectConfig loadProjectConfig(const std::string& path) {
  const CallFrame frame{__func__};
  const json::Value root = parseExistingFile(path, "project config");
  // Gives `steps` a message of its own, ahead of the general one from `getOrFail`. A file without
  // `steps` and `name` is reported for `steps`.
  if (!root.find("steps")) raiseEx("project configuration is missing steps definition");
  Table<Step> steps = readSteps(getOrFail(root, "steps", "project configuration"));
  return {.name = getOrFail(root, "name", "project configuration").asText(),
          .versionCmd = getIfExists(root, "versionCmd").asText("git describe --tags --always"),
          .steps = std::move(steps)};
}

BuildStatus loadBuildStatus(const std::string& path) {
  const CallFrame frame{__func__};
  const json::Value root = parseExistingFile(path, "status");
  return {.state = getOrFail(root, "state", "build status").asText(), .details = getIfExists(root, "details").asText()};
}

RunRequest parseRunRequest(std::string_view text) {
  const CallFrame frame{__func__};
  const json::Value root = json::parse(text);
  // All five keys are required, even the flag: without it the error is "RunRequest missing key
  // forceRebuild". `toJson` writes the same five names, so change both together.
  return {.projectName = getOrFail(root, "projectName", "RunRequest").asText(),
          .stepName = getOrFail(root, "stepName", "RunRequest").asText(),
          .buildRef = getOrFail(root, "buildRef", "RunRequest").asText(),
          .workspaceDir = getOrFail(root, "workspaceDir", "RunRequest").asText(),
          .forceRebuild = getOrFail(root, "forceRebuild", "RunRequest").asFlag()};
}

json::Value toJson(const BuildStatus& status) {
  return json::Object{{"state", status.state}, {"details", status.details}};
}

// `envVars` is left out, so the variables' values do not show up in this form.
json::Value toJson(const ProjectDefinition& project) {
  return json::Object{{"name", project.name},
                      {"cfgFilePath", project.cfgFilePath},
                      {"defaultBranch", project.defaultBranch},
                      {"repo", project.repo}};
}

json::Value toJson(const RunRequest& request) {
  return json::Object{{"projectName", request.projectName},
                      {"stepName", request.stepName},
                      {"buildRef", request.buildRef},
                      {"workspaceDir", request.workspaceDir},
                      {"forceRebuild", request.forceRebuild}};
}

std::string toText(const BuildStatus& status) { return json::pretty(toJson(status)); }

std::string toText(const RunRequest& request) { return json::pretty(toJson(request)); }

// The result refers into `object` or to the shared null node, so `object` must outlive its use.
const json::Value& getIfExists(const json::Value& object, std::string_view key) {
  const json::Value* const member = object.find(key);
  return member ? *member : nullNode();
}

const json::Value& getOrFail(const json::Value& object, std::string_view key, std::string_view description) {
  const json::Value* const member = object.find(key);
  if (!member) raiseEx(std::string{description} + " missing key " + std::string{key});
  return *member;
}

const json::Value& nullNode() {
  static const auto& node = *new json::Value;  // Never destroyed: code that runs at exit may need it.
  return node;
}

// Creates the node during start-up, so that later calls only hand it out.
void initConfigurationModule() { static_cast<void>(nullNode()); }

}  // namespace tolvane
