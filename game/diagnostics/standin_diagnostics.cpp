// Stand-ins for the self-test until it is built: it says on standard error
// that it is not built yet and fails.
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

}  // namespace Vesk
