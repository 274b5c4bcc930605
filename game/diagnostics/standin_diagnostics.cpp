// Stand-in for the self-test's step machine until it is built: it ends the
// self-test at once with a failed verdict.
#include "game/diagnostics/diagnostics.h"
#include "game/shell/shell.h"

namespace Vesk {

void RunSmokeTest(Shell& shell, double) {
  shell.selfTestVerdict = false;
  shell.selfTestStep = -1;
}

}  // namespace Vesk
