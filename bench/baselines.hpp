// What our operations are measured against: the plainest way to get the same work done without them.
#pragma once

#include <string>

#include "service/configuration.hpp"

namespace tolvane::bench {

/// Fills the same records as `loadTolvaneConfig` from RapidJSON's DOM. It trusts the file.
TolvaneConfig loadWithRapidJson(const std::string& path);

/// `posix_spawn` and `waitpid`. Standard output goes to the descriptor, if one is given. Raises unless the status is 0.
void spawnAndWait(const char* program, int output = -1);

/// Everything that `cat PATH` writes into a pipe, in one string.
std::string drainCat(const std::string& path);

}  // namespace tolvane::bench
