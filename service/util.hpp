// The utility component: raising failures and the environment as a table.
#pragma once

#include <memory>
#include <string>

#include "platform/failure.hpp"
#include "platform/table.hpp"

namespace tolvane {

/// Raises the general failure, whose exact type is `Exception`, with exactly this message.
[[noreturn]] void raiseEx(std::string message);

/// A new table of the process environment, as it was when this library first read it. Where a name repeats, the last
/// value wins; an entry without "=" is a value under the empty key.
[[nodiscard]] std::shared_ptr<StringTable> envToTable();

/// Another name for `envToTable`.
[[nodiscard]] std::shared_ptr<StringTable> loadEnv();

}  // namespace tolvane
