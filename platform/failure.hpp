#pragma once

#include <exception>
#include <memory>
#include <string>

namespace tolvane {

/// The root of every failure type, and itself the general failure. Copying one never throws.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  // Copied even where it could be moved, so that no failure is ever left without its details.
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  /// The whole message; unlike `what()`, it is not cut short by a NUL byte.
  [[nodiscard]] const std::string& message() const noexcept { return details_->message; }
  /// The call trace at the moment the failure was raised, laid out as by `callTrace()`.
  [[nodiscard]] const std::string& trace() const noexcept { return details_->trace; }
  /// The name of the failure's exact type, such as "Exception" or "KeyError".
  [[nodiscard]] std::string typeName() const;

  [[nodiscard]] const char* what() const noexcept override { return message().c_str(); }

 private:
  struct Details {
    std::string message;
    std::string trace;
  };
  std::shared_ptr<const Details> details_;
};

/// An operation was given something that its contract rules out.
struct AssertionError : Exception {
  using Exception::Exception;
};

/// A file or stream could not be read or written.
struct IOError : Exception {
  using Exception::Exception;
};

/// A system call failed. The message is the operating system's text for the error.
struct OSError : Exception {
  explicit OSError(int errorNumber);
};

/// A table has no entry for a key.
struct KeyError : Exception {
  using Exception::Exception;
};

/// A number does not fit its type.
struct OverflowError : Exception {
  using Exception::Exception;
};

/// A text does not have the form that is expected of it.
struct ValueError : Exception {
  using Exception::Exception;
};

/// A text is not JSON.
struct JsonParsingError : ValueError {
  using ValueError::ValueError;
};

/// What a report says about a failure, whatever its type.
struct FailureDescription {
  std::string trace;
  std::string typeName;
  std::string message;
};

/// Describes the exception that is being handled; there must be one. An exception that is no `Exception` carries no
/// trace, so it gets the present one, and one that is no `std::exception` has an empty message.
[[nodiscard]] FailureDescription describeCurrentFailure();

}  // namespace tolvane
