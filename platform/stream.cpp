#include "platform/stream.hpp"

#include <cstdio>

namespace tolvane {
namespace {

bool writeWhole(std::FILE* file, std::string_view text) noexcept {
  return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

bool printFlushed(std::string_view text) noexcept {
  const bool taken = writeWhole(stdout, text);
  return std::fflush(stdout) == 0 && taken;
}

}  // namespace tolvane
