/*
 * Runs test code in a forked child and reports its exit status and output, with helpers for
 * temporary directories and exception texts. The child sends its two output streams to files in a
 * directory owned by the parent, swaps its environment and runs the body. The parent waits for it
 * to end before it reads those files, and the directory is removed when the outcome has been
 * built.
 */
#include "tests/support/support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/failure.hpp"
#include "platform/system_call.hpp"

namespace tolvane::test {
namespace {

void redirect(int descriptor, const std::string& path) {
  const int file = checked(::creat(path.c_str(), 0600));
  checked(::dup2(file, descriptor));
  ::close(file);
}

/// `noexcept` keeps the child's exceptions from the test framework: they are unhandled, as they would be in `main`.
[[noreturn]] void actAsChild(const std::function<void()>& body, std::vector<std::string>& environment,
                             const TempDir& outputs) noexcept {
  redirect(STDOUT_FILENO, outputs.path("out"));
  redirect(STDERR_FILENO, outputs.path("err"));
  // The extra element stays null and ends the block, as readers of `environ` expect.
  std::vector<char*> block(environment.size() + 1);
  for (std::size_t i = 0; i < environment.size(); ++i) block[i] = environment[i].data();
  environ = block.data();
  body();
  // `_Exit` flushes no buffers and runs no exit hooks, so pending output has to be written here.
  std::fflush(nullptr);
  std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const Outcome& outcome) {
  return stream << "status " << outcome.status << "\n--- out\n" << outcome.out << "--- err\n" << outcome.err;
}

Outcome inChild(const std::function<void()>& body, std::vector<std::string> environment) {
  const TempDir outputs;
  // Text still buffered at the fork would be copied into the child and written a second time, into
  // its output file.
  std::fflush(nullptr);
  const pid_t child = checked(::fork());
  if (child == 0) actAsChild(body, environment, outputs);

  int status = 0;
  checked(::waitpid(child, &status, 0));
  return {.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status),
          .out = withoutLineNumbers(outputs.read("out")),
          .err = withoutLineNumbers(outputs.read("err"))};
}

std::string withoutLineNumbers(const std::string& text) {
  // At least one space must follow the bracket, so "util.cpp(12):" stays as it is.
  return std::regex_replace(text, std::regex{R"(\.cpp\(\d+\) +)"}, ".cpp ");
}

std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& failure) {
    // Exceptions of types not derived from `Exception` pass through to the caller.
    return failure.typeName() + ": " + failure.message();
  }
  return "no failure";
}

std::string repeat(std::string_view text, std::size_t times) {
  std::string result;
  while (times-- > 0) result += text;
  return result;
}

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path() / "tolvane-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw OSError{errno};
  // Resolving symbolic links makes this path comparable with the working directory a process
  // reports.
  path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
  // With an error code the removal does not throw for file system errors, which in a destructor
  // would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view content) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream{file} << content;
  return file;
}

std::string TempDir::read(std::string_view name) const {
  std::ostringstream content;
  // An empty file sets the fail bit of `content`, yet `str()` still returns "".
  content << std::ifstream{path_ / name}.rdbuf();
  return content.str();
}

}  // namespace tolvane::test
