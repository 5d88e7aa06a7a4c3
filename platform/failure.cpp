/*
 * Gives every failure its call trace at birth and turns whatever is being handled into one uniform
 * description. The `Exception` constructor takes the trace, so it shows the frames that were
 * active at the raise, before unwinding removes them. Type names are worked out only when asked
 * for, from the object's dynamic type.
 */
#include "platform/failure.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <typeinfo>
#include <utility>

#include "platform/call_trace.hpp"

namespace tolvane {
namespace {

/// The type's name as our own code would spell it.
std::string nameOf(const std::type_info& type) {
  constexpr std::string_view ownNamespace = "tolvane::";
  // The demangler allocates with `malloc`, hence `free`. When it fails it gives null, and the
  // mangled name is used instead.
  const std::unique_ptr<char, decltype(&std::free)> demangled{
      abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr), &std::free};
  std::string_view name = demangled ? demangled.get() : type.name();
  if (name.starts_with(ownNamespace)) name.remove_prefix(ownNamespace.size());
  return std::string{name};
}

std::string systemText(int errorNumber) {
  const std::string text = std::generic_category().message(errorNumber);
  return text.empty() ? "unknown OS error" : text;
}

}  // namespace

Exception::Exception(std::string message)
    : details_{std::make_shared<Details>(Details{.message = std::move(message), .trace = callTrace()})} {}

// `*this` is polymorphic, so a `KeyError` caught as an `Exception` still gives "KeyError".
std::string Exception::typeName() const { return nameOf(typeid(*this)); }

OSError::OSError(int errorNumber) : Exception{systemText(errorNumber)} {}

FailureDescription describeCurrentFailure() {
  try {
    // Rethrows so that the clauses below can sort the exception by type. `Exception` must come
    // before its base `std::exception`, or its stored trace would be passed over.
    throw;
  } catch (const Exception& failure) {
    return {.trace = failure.trace(), .typeName = failure.typeName(), .message = failure.message()};
  } catch (const std::exception& failure) {
    return {.trace = callTrace(), .typeName = nameOf(typeid(failure)), .message = failure.what()};
  } catch (...) {
    return {.trace = callTrace(), .typeName = nameOf(*abi::__cxa_current_exception_type()), .message = ""};
  }
}

}  // namespace tolvane
