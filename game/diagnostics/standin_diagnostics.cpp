// Stand-ins for the diagnostic modes until they are built: the capture
// scenes change nothing (the screen on show is captured as it is), and the
// audio render and the self-test say on standard error that they are not
// built yet and fail.
#include <cstdio>

#include "game/diagnostics/diagnostics.h"
#include "game/shell/shell.h"

namespace Vesk {

int RenderAudioDiagnostic(const std::string&) {
  std::fputs("audio-render: not built yet\n", stderr);
  return 2;
}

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
