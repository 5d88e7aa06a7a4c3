#pragma once

namespace tolvane {

/// Runs the suite "load and save configuration objects" over the fixtures in src/test/json/, a path that is taken
/// from the working directory.
void runConfigurationSuite();

}  // namespace tolvane
