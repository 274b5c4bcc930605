// The game program's parts in one place: the screens, the Bench, the
// platform hooks, the steady wall clock, the diagnostic and capture modes and
// the X11 display. The program's entry and the cases that run the game in a
// test's own process start from the same set.
#pragma once

#include "game/shell/application.h"

namespace Vesk {

ProgramParts GameProgramParts();

}  // namespace Vesk
