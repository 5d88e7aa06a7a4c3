#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/call_trace.hpp"
#include "platform/failure.hpp"
#include "platform/system_call.hpp"

namespace tolvane {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  const Descriptor replaced{std::exchange(number_, std::exchange(other.number_, -1))};
  return *this;
}

void Descriptor::close() noexcept {
  // Never retried: Linux releases the number even when close is interrupted.
  if (isOpen()) ::close(std::exchange(number_, -1));
}

bool isRegularFile(const std::string& path) noexcept {
  struct stat status {};
  return isCString(path) && retryInterrupted([&] { return ::stat(path.c_str(), &status); }) == 0 &&
         S_ISREG(status.st_mode);
}

std::string readFile(const std::string& path) {
  const CallFrame frame{__func__};
  const auto require = [&](bool success) {
    if (!success) throw IOError{"cannot read from file: " + path};
  };

  require(isCString(path));
  const Descriptor file{retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); })};
  struct stat status {};
  require(file.isOpen() && ::fstat(file.number(), &status) == 0);

  // The size is only a hint: the file may be growing, or report none. Some that report none answer only the first read.
  constexpr std::size_t spareRoom = 4096;
  std::string content(static_cast<std::size_t>(status.st_size) + spareRoom, '\0');
  std::size_t filled = 0;
  while (true) {
    if (filled == content.size()) content.resize(2 * filled);
    const ssize_t count =
        retryInterrupted([&] { return ::read(file.number(), &content[filled], content.size() - filled); });
    require(count != -1);
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  content.resize(filled);
  return content;
}

}  // namespace tolvane
