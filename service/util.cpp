/*
 * Runs child commands and passes each line of their output to a handler while collecting it.
 * `exec` starts the process and hands it to `waitForWithOutput`, which sends each line through
 * `sendMsg` and then stores it with `appendLine`. Handlers are plain callables: one kind writes to
 * a pair of sinks, another chains two handlers, and an unset one is skipped. The environment
 * helpers stand apart and build a fresh table on each call.
 */
#include "service/util.hpp"

#include <utility>

#include "platform/call_trace.hpp"
#include "platform/environment.hpp"
#include "platform/stream.hpp"

namespace tolvane {
namespace {

// With the command "make", the line "ok" becomes "make: ok"; without a command the line stays as
// it is.
std::string prefixed(std::string_view line, TextView command) {
  std::string text = command ? std::string{*command} + ": " : "";
  text += line;
  return text;
}

/// `Sink` is a plain or shared pointer to a file or a stream.
template <class Sink>
ProcMsgHandler writingHandler(Sink outSink, Sink errSink) {
  // Checked while the handler is built, because the lambda below uses both sinks without a check
  // of its own.
  if (!outSink || !errSink) throw AssertionError{"both sinks must be present"};
  return [out = std::move(outSink), err = std::move(errSink)](TextView outLine, TextView errLine, TextView command) {
    // `to_address` gives a raw pointer for either kind of sink, so one body serves both.
    if (outLine) writeLine(std::to_address(out), prefixed(*outLine, command));
    if (errLine) writeLine(std::to_address(err), prefixed(*errLine, command));
  };
}

void appendLine(std::string& text, std::string_view line) {
  text += line;
  text += '\n';
}

}  // namespace

void raiseEx(std::string message) {
  const CallFrame frame{__func__};
  throw Exception{std::move(message)};
}

std::shared_ptr<StringTable> envToTable() {
  auto table = newStringTable(modeCaseSensitive);
  for (const auto& [name, value] : capturedEnvironment()) table->set(name, value);
  return table;
}

std::shared_ptr<StringTable> loadEnv() { return envToTable(); }

void sendMsg(const ProcMsgHandler& handler, TextView outLine, TextView errLine, TextView command) {
  if (handler) handler(outLine, errLine, command);
}

ProcMsgHandler makeProcMsgHandler(std::FILE* outSink, std::FILE* errSink) { return writingHandler(outSink, errSink); }

ProcMsgHandler makeProcMsgHandler(std::shared_ptr<std::ostream> outSink, std::shared_ptr<std::ostream> errSink) {
  return writingHandler(std::move(outSink), std::move(errSink));
}

ProcMsgHandler combineProcMsgHandlers(ProcMsgHandler a, ProcMsgHandler b) {
  // If both are unset, the result is unset too, which `sendMsg` accepts.
  if (!a) return b;
  if (!b) return a;
  return [first = std::move(a), second = std::move(b)](TextView outLine, TextView errLine, TextView command) {
    first(outLine, errLine, command);
    second(outLine, errLine, command);
  };
}

ExecResult exec(const std::string& command, const std::string& workingDir, const std::vector<std::string>& args,
                const std::shared_ptr<const StringTable>& env, ProcessOptions options, const ProcMsgHandler& handler) {
  const CallFrame frame{__func__};
  return waitForWithOutput(Process{command, workingDir, args, env.get(), options}, handler, command);
}

ExecResult waitForWithOutput(Process process, const ProcMsgHandler& handler, TextView command) {
  const CallFrame frame{__func__};
  ExecResult result;
  process.readLines(
      [&](std::string_view line) {
        // The handler runs first, so a line that makes it raise is not stored, and the exception
        // discards what was collected before it.
        sendMsg(handler, line, std::nullopt, command);
        appendLine(result.stdoutText, line);
      },
      [&](std::string_view line) {
        sendMsg(handler, std::nullopt, line, command);
        appendLine(result.stderrText, line);
      });
  // The wait must follow the reading: a child that has filled a pipe blocks until somebody reads
  // it, and would not exit.
  result.exitCode = process.waitForExit();
  return result;
}

}  // namespace tolvane
