#include "platform/line_splitter.hpp"

#include <algorithm>
#include <utility>

namespace tolvane {

LineSplitter::LineSplitter(LineHandler onLine) : onLine_{std::move(onLine)} {
  constexpr std::size_t usualLineLength = 120;
  unfinished_.reserve(usualLineLength);
}

void LineSplitter::feed(std::string_view chunk) {
  // Searching for one byte is much faster than for either of two. Each result is kept until it is used, so the chunk
  // is scanned once for LF and once for CR.
  std::size_t nextLf = chunk.find('\n');
  std::size_t nextCr = chunk.find('\r');
  std::size_t start = 0;
  while (nextLf != std::string_view::npos || nextCr != std::string_view::npos) {
    const std::size_t end = std::min(nextLf, nextCr);
    const bool isCr = end == nextCr;
    const bool completesCrLf = afterCr_ && !isCr && end == start;
    if (!completesCrLf) deliver(chunk.substr(start, end - start));
    afterCr_ = isCr;
    start = end + 1;
    (isCr ? nextCr : nextLf) = chunk.find(chunk[end], start);
  }
  if (start < chunk.size()) {
    unfinished_ += chunk.substr(start);
    afterCr_ = false;
  }
}

void LineSplitter::finish() {
  if (!unfinished_.empty()) deliver({});
}

void LineSplitter::deliver(std::string_view endOfLine) {
  if (unfinished_.empty()) {
    onLine_(endOfLine);
  } else {
    unfinished_ += endOfLine;
    onLine_(unfinished_);
    unfinished_.clear();
  }
}

}  // namespace tolvane
