/*
 * Writes text through standard I/O or a C++ stream, raising on failure, or straight to a
 * descriptor, returning whether it worked, and flushes buffered standard output before bypassing
 * it so that the order of output holds.
 */
#include "platform/stream.hpp"

#include <unistd.h>

#include <ostream>

#include "platform/failure.hpp"
#include "platform/system_call.hpp"

namespace tolvane {
namespace {

void writeOrRaise(std::FILE* file, std::string_view text) {
  const bool taken = text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The flag is tested even when the text was empty or fully taken, so an error left by an earlier
  // write is raised here.
  if (std::ferror(file)) {
    std::clearerr(file);
    throw IOError{"Unknown IO Error"};
  }
  if (!taken) throw IOError{"cannot write string to file"};
}

}  // namespace

bool writeUnbuffered(int descriptor, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = retryInterrupted([&] { return ::write(descriptor, text.data(), text.size()); });
    // Zero counts as failure too, or the loop could spin without progress.
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool printFlushed(std::string_view text) noexcept {
  std::fflush(stdout);
  return writeUnbuffered(::fileno(stdout), text);  // Standard I/O would drop the text if a signal interrupted it.
}

void writeLine(std::FILE* file, std::string_view text) {
  writeOrRaise(file, text);
  writeOrRaise(file, "\n");
}

void writeLine(std::ostream* stream, std::string_view text) {
  if (!stream->write(text.data(), std::ssize(text)).put('\n')) throw IOError{"cannot write to stream"};
}

}  // namespace tolvane
