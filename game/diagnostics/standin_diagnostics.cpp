// Stand-ins for the diagnostic modes until they are built: the capture
// scenes change nothing (the screen on show is captured as it is), and the
// self-test says on standard error that it is not built yet and fails.
#include <cstdio>

#include "game/diagnostics/diagnostics.h"
#include "game/shell/shell.h"

namespace Vesk {

bool RunContentSmoke(Shell&) {
  std::fputs("smoke: not built yet\n", stderr);
  return false;
}

void RunSmokeTest(Shell& shell, double) {
  shell.selfTestVerdict = false;
  shell.selfTestStep = -1;
}

void SetupCaptureScene(Shell&, const std::string&) {}

void HandleCaptureRequest(Shell&) {}

}  // namespace Vesk
