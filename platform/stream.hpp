#pragma once

#include <string_view>

namespace tolvane {

/// Writes the text to standard output and flushes it. Returns whether all of it was taken. Works without free memory.
bool printFlushed(std::string_view text) noexcept;

}  // namespace tolvane
