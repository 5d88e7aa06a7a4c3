#include "platform/stream.hpp"

#include <ostream>

#include "platform/failure.hpp"

namespace tolvane {
namespace {

bool writeWhole(std::FILE* file, std::string_view text) noexcept {
  return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

void writeOrRaise(std::FILE* file, std::string_view text) {
  const bool taken = writeWhole(file, text);
  if (std::ferror(file)) {
    std::clearerr(file);
    throw IOError{"Unknown IO Error"};
  }
  if (!taken) throw IOError{"cannot write string to file"};
}

}  // namespace

bool printFlushed(std::string_view text) noexcept {
  const bool taken = writeWhole(stdout, text);
  return std::fflush(stdout) == 0 && taken;
}

void writeLine(std::FILE* file, std::string_view text) {
  writeOrRaise(file, text);
  writeOrRaise(file, "\n");
}

void writeLine(std::ostream* stream, std::string_view text) {
  if (!stream->write(text.data(), std::ssize(text)).put('\n')) throw IOError{"cannot write to stream"};
}

}  // namespace tolvane
