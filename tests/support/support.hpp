#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::test {

/// A table of cases: what goes in, and what must come out.
using TextPairs = std::vector<std::pair<std::string, std::string>>;

inline const std::string traceback = "Traceback (most recent call last)\n";

/// Everything that can be seen of a process from outside. A process killed by signal N has the status -N.
struct Outcome {
  int status = 0;
  std::string out{};
  std::string err{};

  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& stream, const Outcome& outcome);

/// Runs `body` in a child process whose environment block is exactly `environment`. If it returns, the status is 0,
/// or 1 once an expectation of the test has failed. Call traces in the outcome are given `withoutLineNumbers`.
Outcome inChild(const std::function<void()>& body, std::vector<std::string> environment = {});

/// Turns each call trace line such as "util.cpp(12)    raiseEx" into "util.cpp raiseEx".
std::string withoutLineNumbers(const std::string& text);

/// "TYPE: MESSAGE" of whatever `action` raises, or "no failure".
std::string failureOf(const std::function<void()>& action);

std::string repeat(std::string_view text, std::size_t times);

/// A new directory that is removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] std::string path() const { return path_; }
  [[nodiscard]] std::string path(std::string_view name) const { return path_ / name; }
  /// Creates or replaces a file, with the directories above it, and returns its path.
  std::string write(std::string_view name, std::string_view content) const;
  [[nodiscard]] std::string read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tolvane::test
