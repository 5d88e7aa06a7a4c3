#include "platform/fatal.hpp"
#include "selfcheck/check_runner.hpp"
#include "selfcheck/tconfiguration.hpp"
#include "selfcheck/testutil.hpp"
#include "service/configuration.hpp"

namespace tolvane {
namespace {

/// Starts the runtime, then each module that has start-up code, in dependency order.
void PreMainInner() {
  installFatalHandlers();
  initCheckRunner();
  runTestutilSuite();
  initConfigurationModule();
}

/// Start-up. All static data is constant-initialised, so it is already in place.
void PreMain() { PreMainInner(); }

}  // namespace
}  // namespace tolvane

/// Ignores its arguments. The exit status is the number of failed cases.
int main() {
  tolvane::PreMain();
  tolvane::runConfigurationSuite();
  return static_cast<int>(tolvane::programResult());
}
