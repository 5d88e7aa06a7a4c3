#include "platform/fatal.hpp"
#include "selfcheck/check_runner.hpp"
#include "selfcheck/testutil.hpp"

namespace tolvane {
namespace {

/// Starts the runtime, then each module that has start-up code, in dependency order.
void PreMainInner() {
  installFatalHandlers();
  initCheckRunner();
  runTestutilSuite();
}

/// Start-up. All static data is constant-initialised, so it is already in place.
void PreMain() { PreMainInner(); }

}  // namespace
}  // namespace tolvane

/// Ignores its arguments. The exit status is the number of failed cases.
int main() {
  tolvane::PreMain();
  return static_cast<int>(tolvane::programResult());
}
