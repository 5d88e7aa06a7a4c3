#pragma once

namespace tolvane {

/// Makes each of these end the process with status 1 after saying why:
///
/// - A failure that nothing catches: its trace and "Error: unhandled exception: MESSAGE [TYPE]" on standard error.
/// - SIGINT, SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS or SIGPIPE: the call trace and a line that names the signal on
///   standard error, even when the calling thread's machine stack is exhausted.
/// - Memory running out: "out of memory" on standard output.
///
/// A signal handler cannot flush a stream safely; text that has to survive a signal is written with `printFlushed`.
/// This changes the whole process, so it is for an executable to call, never for a library.
void installFatalHandlers();

}  // namespace tolvane
