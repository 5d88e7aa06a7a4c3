#pragma once

#include <cstdio>
#include <iosfwd>
#include <string_view>

namespace tolvane {

/// Writes the text to a descriptor, however often a signal interrupts. Returns whether all of it was taken. Safe in a
/// signal handler.
bool writeUnbuffered(int descriptor, std::string_view text) noexcept;

/// Flushes standard output, then writes the text to it as `writeUnbuffered` does. Works without free memory.
bool printFlushed(std::string_view text) noexcept;

/// Writes the text and a line feed, without flushing. Raises `IOError` "Unknown IO Error" when the file reports an
/// error, whose state it clears, and "cannot write string to file" when the file takes less than it was given.
void writeLine(std::FILE* file, std::string_view text);

/// Writes the text and a line feed, without flushing. Raises what the stream raises, and otherwise `IOError` "cannot
/// write to stream" when the stream has failed.
void writeLine(std::ostream* stream, std::string_view text);

}  // namespace tolvane
