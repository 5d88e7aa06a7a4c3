#pragma once

#include <cstddef>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace tolvane {

/// When this many `CallFrame`s are active at once, the call trace and "Stack overflow" go to standard error and the
/// process ends with status 1. Only frames count: other runaway recursion ends with SIGSEGV.
inline constexpr std::size_t callDepthLimit = 2000;

/// Takes a text piece by piece.
using TextSink = std::function<void(std::string_view)>;

/// Keeps a procedure on its thread's call trace until the end of the scope. Put one at the top of each operation
/// worth naming, and none in per-byte or per-line code:
///
///     const CallFrame frame{__func__};
class CallFrame {
 public:
  /// `procedure` is not copied: it must outlive the frame.
  explicit CallFrame(const char* procedure, std::source_location where = std::source_location::current()) noexcept;
  ~CallFrame();

  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

 private:
  friend void writeCallTrace(const TextSink& write);
  void writeLine(const TextSink& write) const;

  const char* procedure_;
  std::source_location where_;
  const CallFrame* caller_;
  std::size_t depth_;  // 1 for the outermost frame
};

/// The active frames, outermost first, every line ended by a line feed:
///
///     Traceback (most recent call last)
///     configuration.cpp(42)    loadBuildStatus
///     util.cpp(15)             raiseEx
///
/// Of more than 128 frames, the 31 outermost and the 96 innermost are shown, with "(N calls omitted) ..." between.
[[nodiscard]] std::string callTrace();

/// Hands the text of `callTrace()` to `write`. It neither allocates nor locks, so a signal handler may call it.
void writeCallTrace(const TextSink& write);

}  // namespace tolvane
