// The utility component: raising failures, the environment as a table, and running commands with their output
// delivered line by line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/failure.hpp"
#include "platform/process.hpp"
#include "platform/table.hpp"
#include "platform/text.hpp"

namespace tolvane {

/// Raises the general failure, whose exact type is `Exception`, with exactly this message.
[[noreturn]] void raiseEx(std::string message);

/// A new table of the process environment, as it was when this library first read it. Where a name repeats, the last
/// value wins; an entry without "=" is a value under the empty key.
[[nodiscard]] std::shared_ptr<StringTable> envToTable();

/// Another name for `envToTable`.
[[nodiscard]] std::shared_ptr<StringTable> loadEnv();

/// Receives one line of a child's output, without its ending: `outLine` or `errLine` is present, and `command` is the
/// command text of the run. The views are valid only during the call. A handler may be unset.
/// Copying or combining a handler copies its callable, so capture state that is to be shared by reference or pointer.
using ProcMsgHandler = std::function<void(TextView outLine, TextView errLine, TextView command)>;

/// Calls the handler, if it is set.
void sendMsg(const ProcMsgHandler& handler, TextView outLine, TextView errLine, TextView command);

/// A handler that writes each line to its sink, behind "COMMAND: " when there is a command, and flushes nothing. It
/// raises `IOError` when a write fails. A null sink raises `AssertionError` here.
///
/// Files are borrowed, and must stay open while the handler may be called. Streams are kept alive by the handler.
/// Standard I/O counts an interrupted write as a failed one, so signal handlers should have SA_RESTART.
[[nodiscard]] ProcMsgHandler makeProcMsgHandler(std::FILE* outSink, std::FILE* errSink);
[[nodiscard]] ProcMsgHandler makeProcMsgHandler(std::shared_ptr<std::ostream> outSink,
                                                std::shared_ptr<std::ostream> errSink);

/// A handler that calls `a` and then, unless `a` raised, `b`. When either is unset, the result is the other.
[[nodiscard]] ProcMsgHandler combineProcMsgHandlers(ProcMsgHandler a, ProcMsgHandler b);

/// What a command printed, and how it ended.
struct ExecResult {
  std::string stdoutText{};    ///< every line, each followed by one line feed, whatever its own ending was
  std::string stderrText{};    ///< likewise
  std::int64_t exitCode = -1;  ///< 0 to 255; 128 + N when signal N ended the child
};

/// Runs a command to its end: starts a `Process` (see there for the options and the failures of a start) and gives
/// it to `waitForWithOutput`. An empty `workingDir` is the caller's directory; a null `env` inherits the environment,
/// and any other is the child's whole environment. An exit code other than 0 is a result, not a failure.
[[nodiscard]] ExecResult exec(const std::string& command, const std::string& workingDir = {},
                              const std::vector<std::string>& args = {},
                              const std::shared_ptr<const StringTable>& env = nullptr,
                              ProcessOptions options = poUsePath, const ProcMsgHandler& handler = {});

/// Reads the child's output until both pipes have ended, then waits for the child. Each line goes to the handler, on
/// the calling thread, as soon as its LF, CR LF or lone CR arrives, and then into the result. With `poParentStreams`
/// there is nothing to read, and both texts are empty.
///
/// What the handler raises passes to the caller, as does `OSError` for a failed read; the child's process group is
/// then killed. A failed wait raises `OSError` too. On every path, no descriptor stays open and no zombie remains.
[[nodiscard]] ExecResult waitForWithOutput(Process process, const ProcMsgHandler& handler = {}, TextView command = {});

}  // namespace tolvane
