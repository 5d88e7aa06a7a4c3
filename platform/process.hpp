#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/line_splitter.hpp"
#include "platform/table.hpp"

namespace tolvane {

/// A set of options, joined with `|`; `{}` is the empty set.
enum ProcessOptions : unsigned {
  poEchoCmd = 1,         ///< once the child has started, print the command and its arguments on standard output
  poUsePath = 2,         ///< look up a command without a slash in the caller's PATH
  poEvalCommand = 4,     ///< run the command text with "/bin/sh -c"; there must be no arguments
  poStdErrToStdOut = 8,  ///< send the child's standard error into the pipe of its standard output
  poParentStreams = 16,  ///< make no pipes: the child gets the caller's three standard streams
  poInteractive = 32,    ///< no effect
  poDemon = 64,          ///< no effect
};

constexpr ProcessOptions operator|(ProcessOptions a, ProcessOptions b) {
  return static_cast<ProcessOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

/// Owns a child process and the pipes from it. If the child has not been waited for when this is destroyed, its
/// process group is killed and it is reaped.
class Process {
 public:
  /// Starts the child in a process group of its own, with no signal blocked and its standard input at its end.
  /// With `poParentStreams` it has the caller's standard input instead, and must not read it if that is a terminal:
  /// the system stops a background group that does, and the wait for it would never end.
  ///
  /// An empty `workingDir` is the caller's directory, which never changes; a relative command is taken from where the
  /// child starts. The child's environment is exactly `env`, or `capturedEnvironment()` if that is null.
  ///
  /// Raises `OSError` when the child cannot be started or any of the texts holds a NUL byte, and `AssertionError` for
  /// arguments with `poEvalCommand`. There is no child then.
  Process(const std::string& command, const std::string& workingDir, const std::vector<std::string>& args,
          const StringTable* env, ProcessOptions options);
  Process(Process&& other) noexcept;
  Process& operator=(Process&&) = delete;
  ~Process();

  /// Blocks until both output pipes have ended, handing over each line as soon as it is complete, and closes them.
  /// When both have data they take turns, standard output first. Raises `OSError` when a read fails.
  void readLines(LineHandler onStdout, LineHandler onStderr);

  /// Blocks until the child has ended and returns its exit code, or 128 + N if signal N ended it. Call it once, after
  /// `readLines`. Raises `OSError` when the wait fails, as it does in a process that ignores SIGCHLD.
  [[nodiscard]] int waitForExit();

 private:
  static constexpr pid_t noChild = 0;

  pid_t pid_ = noChild;
  Descriptor stdout_;
  Descriptor stderr_;
};

}  // namespace tolvane
