// The configuration component: the service's records, their loaders, and their JSON and text forms.
//
// A field's JSON key is its name. Loaders ignore unknown members and do not validate values: a member of the wrong
// JSON type reads as its default, or as "" or false if it is required. Every text that they return is present.
//
// A loader returns a whole record or raises the first of these that it meets:
//
//   Exception          "... file not found: PATH"        the path names no regular file
//   IOError            "cannot read from file: PATH"
//   JsonParsingError   "PATH(LINE, COLUMN) Error: TOKEN expected"
//   OverflowError      "over- or underflow"              an integer anywhere in the document exceeds 64 bits
//   AssertionError     "node.kind == JObject "           the root, a project, a user or a step is no object
//   Exception          "DESCRIPTION missing key KEY"     a required member is absent
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.hpp"
#include "platform/json/value.hpp"
#include "platform/table.hpp"
#include "platform/text.hpp"

namespace tolvane {

/// One project of the service.
struct ProjectDefinition {
  Text cfgFilePath{};    ///< the project's configuration file; loads as "tolvane.json" by default
  Text defaultBranch{};  ///< loads as "master" by default
  Text name{};           ///< required
  Text repo{};           ///< a local path or a remote URL; required
  /// Never null. Copies of the record share it.
  std::shared_ptr<StringTable> envVars = newStringTable(modeCaseSensitive);
};

/// One user of the service, always held by `std::shared_ptr`.
struct UserRecord {
  Text name{};       ///< required
  Text hashedPwd{};  ///< required
};

/// The service configuration.
struct TolvaneConfig {
  Text artifactsRepo{};                              ///< loads as "artifacts" by default
  Text authSecret{};                                 ///< required
  std::vector<ProjectDefinition> projects{};         ///< in file order
  std::vector<std::shared_ptr<UserRecord>> users{};  ///< in file order; none is null
};

/// One build step of a project.
struct Step {
  Text name{};        ///< its key in `ProjectConfig::steps`
  Text stepCmd{};     ///< loads as "sh" by default
  Text workingDir{};  ///< loads as "." by default
  std::vector<std::string> artifacts{};
  std::vector<std::string> cmdInput{};     ///< input for the command
  std::vector<std::string> depends{};      ///< names of steps
  std::vector<std::string> expectedEnv{};  ///< names of environment variables
  bool dontSkip = false;
};

/// A project's own build configuration.
struct ProjectConfig {
  Text name{};          ///< required
  Text versionCmd{};    ///< loads as "git describe --tags --always" by default
  Table<Step> steps{};  ///< by name; required
};

/// The status of a build.
struct BuildStatus {
  Text state{};    ///< required
  Text details{};  ///< loads as "" by default
};

/// A request to run one step of a project. Every member is required.
struct RunRequest {
  Text projectName{};
  Text stepName{};
  Text buildRef{};
  Text workspaceDir{};
  bool forceRebuild = false;
};

/// Users are equal when their names are. This takes the place of `std::shared_ptr`'s comparison of addresses, in
/// generic code too. A null pointer equals only a null pointer.
[[nodiscard]] bool operator==(const std::shared_ptr<UserRecord>& a, const std::shared_ptr<UserRecord>& b);

/// Projects are equal when their four texts are and their `envVars` hold the same entries.
[[nodiscard]] bool operator==(const ProjectDefinition& a, const ProjectDefinition& b);

/// Reads a service configuration file: the projects, then the users, then the rest.
[[nodiscard]] TolvaneConfig loadTolvaneConfig(const std::string& path);

/// Reads a project configuration file: the steps, then the rest. Without "steps" it raises "project configuration is
/// missing steps definition". Logs a warning (platform/logger.hpp) for each step that runs "sh" without `cmdInput`.
[[nodiscard]] ProjectConfig loadProjectConfig(const std::string& path);

/// Reads a build status file.
[[nodiscard]] BuildStatus loadBuildStatus(const std::string& path);

/// Reads a run request from JSON text, which a parse failure calls "input".
[[nodiscard]] RunRequest parseRunRequest(std::string_view text);

/// The record as a JSON object, with null for an absent text. A project's `envVars` are left out.
[[nodiscard]] json::Value toJson(const BuildStatus& status);
[[nodiscard]] json::Value toJson(const ProjectDefinition& project);
[[nodiscard]] json::Value toJson(const RunRequest& request);

/// The record as indented JSON text, which its loader reads back; an absent text comes back empty.
[[nodiscard]] std::string toText(const BuildStatus& status);
[[nodiscard]] std::string toText(const RunRequest& request);

/// The member's value, which lives as long as the object, or `nullNode()` when there is no such member.
/// Raises `AssertionError` when `object` is not one.
[[nodiscard]] const json::Value& getIfExists(const json::Value& object, std::string_view key);

/// As `getIfExists`, but raises "DESCRIPTION missing key KEY" when there is no such member.
[[nodiscard]] const json::Value& getOrFail(const json::Value& object, std::string_view key,
                                           std::string_view description);

/// The one JSON null that stands for every absent member.
[[nodiscard]] const json::Value& nullNode();

/// Creates `nullNode`. Calling it is optional: otherwise the first use does.
void initConfigurationModule();

}  // namespace tolvane
