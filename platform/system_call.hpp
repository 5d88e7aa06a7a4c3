// Helpers for system calls that fail by returning -1 and setting errno.
#pragma once

#include <cerrno>
#include <concepts>

#include "platform/failure.hpp"

namespace tolvane {

/// Repeats the call for as long as a signal interrupts it, and returns its last result.
auto retryInterrupted(std::invocable auto call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

/// Passes on the result of a call that succeeded; raises `OSError` for one that failed.
auto checked(std::signed_integral auto result) {
  if (result != -1) return result;
  const int error = errno;  // Read before `throw` allocates.
  throw OSError{error};
}

}  // namespace tolvane
