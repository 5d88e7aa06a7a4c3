#pragma once

#include <string>
#include <utility>

namespace tolvane {

/// Owns a file descriptor, or none, and closes it.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int number) noexcept : number_{number} {}
  Descriptor(Descriptor&& other) noexcept : number_{std::exchange(other.number_, -1)} {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor() { close(); }

  [[nodiscard]] bool isOpen() const noexcept { return number_ != -1; }
  /// -1 when none is owned.
  [[nodiscard]] int number() const noexcept { return number_; }
  void close() noexcept;

 private:
  int number_ = -1;
};

/// Whether the system would take the text as a whole, where a NUL byte would cut it short.
[[nodiscard]] inline bool isCString(const std::string& text) noexcept { return text.find('\0') == std::string::npos; }

/// Whether the path names a regular file, or a symbolic link to one. A path that holds a NUL byte names no file.
[[nodiscard]] bool isRegularFile(const std::string& path) noexcept;

/// All of the file's bytes. Raises `IOError` "cannot read from file: PATH" when it cannot be opened or read to its end.
[[nodiscard]] std::string readFile(const std::string& path);

}  // namespace tolvane
