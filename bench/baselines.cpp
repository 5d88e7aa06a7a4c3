/*
 * Does by the shortest route what the measured operations do: it fills the configuration records
 * from a RapidJSON document, and it runs programs through `posix_spawn`. The loader reads and
 * parses the whole file, then copies the members' texts into the records. Both process functions
 * go through `spawn` and then `waitForSuccess`, so a child that fails raises instead of passing
 * for a result. `drainCat` has to empty its pipe between those two steps.
 */
#include "bench/baselines.hpp"

#include <fcntl.h>
#include <rapidjson/document.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "platform/file.hpp"
#include "platform/system_call.hpp"

namespace tolvane::bench {
namespace {

std::string textOf(const rapidjson::Value& value) { return {value.GetString(), value.GetStringLength()}; }

std::string memberText(const rapidjson::Value& object, const char* key, const char* fallback = "") {
  // A member that is missing and one that is no string both give the fallback, so a
  // `defaultBranch` of null becomes "master".
  const auto member = object.FindMember(key);
  return member != object.MemberEnd() && member->value.IsString() ? textOf(member->value) : fallback;
}

ProjectDefinition projectOf(const rapidjson::Value& object) {
  ProjectDefinition project{.cfgFilePath = memberText(object, "cfgFilePath", "tolvane.json"),
                            .defaultBranch = memberText(object, "defaultBranch", "master"),
                            .name = memberText(object, "name"),
                            .repo = memberText(object, "repo")};
  const auto variables = object["envVars"].GetObject();
  project.envVars->reserve(variables.MemberCount());
  for (const auto& variable : variables) project.envVars->set(textOf(variable.name), textOf(variable.value));
  return project;
}

pid_t spawn(const char* program, const char* argument, int output) {
  // With a null argument the second slot already ends the list, so the child gets only its own
  // name.
  std::array argv{const_cast<char*>(program), const_cast<char*>(argument), static_cast<char*>(nullptr)};
  posix_spawn_file_actions_t actions{};
  ::posix_spawn_file_actions_init(&actions);
  if (output != -1) ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  pid_t pid = 0;
  // The error number is the return value, not `errno`.
  const int error = ::posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw OSError{error};
  return pid;
}

void waitForSuccess(pid_t pid) {
  int status = 0;
  checked(::waitpid(pid, &status, 0));
  // The raw status is 0 only after a normal exit with code 0. Any other exit code, or death by a
  // signal, makes it nonzero.
  if (status != 0) throw Exception{"a measured program failed"};
}

}  // namespace

TolvaneConfig loadWithRapidJson(const std::string& path) {
  rapidjson::Document root;
  root.Parse(readFile(path).c_str());

  TolvaneConfig config{.artifactsRepo = memberText(root, "artifactsRepo", "artifacts"),
                       .authSecret = memberText(root, "authSecret")};
  config.projects.reserve(root["projects"].Size());
  for (const auto& project : root["projects"].GetArray()) config.projects.push_back(projectOf(project));
  config.users.reserve(root["users"].Size());
  for (const auto& user : root["users"].GetArray()) {
    config.users.push_back(std::make_shared<UserRecord>(
        UserRecord{.name = memberText(user, "name"), .hashedPwd = memberText(user, "hashedPwd")}));
  }
  return config;
}

void spawnAndWait(const char* program, int output) { waitForSuccess(spawn(program, nullptr, output)); }

std::string drainCat(const std::string& path) {
  std::array<int, 2> ends{};
  checked(::pipe2(ends.data(), O_CLOEXEC));
  const Descriptor pipe{ends[0]};
  // The temporary `Descriptor` closes our write end once `spawn` has returned. Were it left open,
  // the loop below would never see the end of the pipe.
  const pid_t pid = spawn("/bin/cat", path.c_str(), Descriptor{ends[1]}.number());

  std::string text;
  std::array<char, std::size_t{64} * 1024> buffer{};
  while (const ssize_t count = checked(::read(pipe.number(), buffer.data(), buffer.size()))) {
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  // Waiting before the pipe is drained could deadlock: `cat` blocks while the pipe is full and
  // would not exit.
  waitForSuccess(pid);
  return text;
}

}  // namespace tolvane::bench
