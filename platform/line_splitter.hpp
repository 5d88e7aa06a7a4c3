#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tolvane {

/// Receives one line, without its ending. The view is valid only during the call.
using LineHandler = std::function<void(std::string_view line)>;

/// Cuts one stream of bytes, which arrives in arbitrary chunks, into lines. A line ends at LF, CR LF or a lone CR;
/// every other byte, NUL included, belongs to a line. Cost is linear however long a line is.
class LineSplitter {
 public:
  explicit LineSplitter(LineHandler onLine);

  /// Delivers every line that the chunk completes. A CR completes its line at once, without waiting for an LF.
  void feed(std::string_view chunk);

  /// The stream has ended: delivers what follows the last line ending, if anything does.
  void finish();

 private:
  void deliver(std::string_view endOfLine);

  LineHandler onLine_;
  std::string unfinished_;  // Only a line that spans chunks is copied.
  bool afterCr_ = false;    // The last byte was a CR, so an LF now is the rest of its ending.
};

}  // namespace tolvane
