/*
 * Keeps each thread's active frames as a linked list that runs through the frames themselves. A
 * new `CallFrame` points to the one that was innermost and takes its place; its destructor puts
 * the old one back, so frames must end in the reverse order of their construction.
 * `writeCallTrace` walks the list from the inside out, collects what is to be shown in a fixed
 * array and prints it from the outside in. The constructor that reaches the depth limit prints the
 * trace and ends the process.
 */
#include "platform/call_trace.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>

namespace tolvane {
namespace {

// The 31 outermost frames, the 96 innermost and the line between them also make 128 lines, so a
// shortened trace is as long as the longest whole one.
constexpr std::size_t longestWholeTrace = 128;
constexpr std::size_t outermostShown = 31;
constexpr std::size_t innermostShown = 96;
constexpr std::string_view blankPositionColumn = "                         ";
static_assert(blankPositionColumn.size() == 25);

// Atomic because a signal handler may read it between any two instructions.
constinit thread_local std::atomic<const CallFrame*> innermostFrame = nullptr;

/// Writes "(", the number and `closing`, and returns the width of all three.
std::size_t writeBracketed(const TextSink& write, std::size_t number, std::string_view closing) {
  // `digits10` is one less than the most digits a value can have, so 2 more leaves room for the
  // bracket and the longest number.
  std::array<char, std::numeric_limits<std::size_t>::digits10 + 2> buffer{'('};
  const std::string_view opening{buffer.data(), std::to_chars(&buffer[1], std::to_address(buffer.end()), number).ptr};
  write(opening);
  write(closing);
  return opening.size() + closing.size();
}

[[noreturn]] void endWithStackOverflow() noexcept {
  std::fflush(stdout);
  writeCallTrace([](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stderr); });
  std::fputs("Stack overflow\n", stderr);
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

CallFrame::CallFrame(const char* procedure, std::source_location where) noexcept
    : procedure_{procedure},
      where_{where},
      caller_{innermostFrame.load(std::memory_order_relaxed)},
      depth_{caller_ ? caller_->depth_ + 1 : 1} {
  // Published only when all members are set, so that a signal handler never follows a half-built
  // frame. It also comes before the depth check, so the frame that hits the limit is in the trace.
  innermostFrame.store(this, std::memory_order_release);
  if (depth_ >= callDepthLimit) endWithStackOverflow();
}

CallFrame::~CallFrame() { innermostFrame.store(caller_, std::memory_order_release); }

void CallFrame::writeLine(const TextSink& write) const {
  const std::string_view path = where_.file_name();
  // Without a slash, `rfind` gives `npos`, and adding 1 wraps to 0: the whole path is kept.
  const std::string_view file = path.substr(path.rfind('/') + 1);
  write(file);
  std::size_t width = file.size();
  if (where_.line() > 0) width += writeBracketed(write, where_.line(), ")");
  // Procedures line up at column 25: a width of 21 gets 4 blanks. The cap at 24 leaves one blank
  // after a longer position.
  write(blankPositionColumn.substr(std::min(width, blankPositionColumn.size() - 1)));
  write(procedure_);
  write("\n");
}

void writeCallTrace(const TextSink& write) {
  const CallFrame* const innermost = innermostFrame.load(std::memory_order_acquire);
  const std::size_t depth = innermost ? innermost->depth_ : 0;
  const std::size_t omitted = depth > longestWholeTrace ? depth - outermostShown - innermostShown : 0;

  // Frames link outwards and are printed inwards, so the list is filled from its end.
  std::array<const CallFrame*, longestWholeTrace> shown{};
  std::size_t first = shown.size();
  for (const CallFrame* frame = innermost; frame; frame = frame->caller_) {
    // At depth 200, 73 frames are omitted: 1 to 31 and 105 to 200 are kept. At most 128 pass this
    // test, so `first` cannot drop below 0.
    if (frame->depth_ <= outermostShown || frame->depth_ > outermostShown + omitted) shown[--first] = frame;
  }

  write("Traceback (most recent call last)\n");
  for (const CallFrame* frame : std::span{shown}.subspan(first)) {
    frame->writeLine(write);
    if (omitted > 0 && frame->depth_ == outermostShown) writeBracketed(write, omitted, " calls omitted) ...\n");
  }
}

std::string callTrace() {
  std::string trace;
  writeCallTrace([&](std::string_view piece) { trace += piece; });
  return trace;
}

}  // namespace tolvane
