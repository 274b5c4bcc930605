// The program's parts for a game run inside a test's own process: every
// screen, the Bench, the steady wall clock and the X11 display. A case adds
// what else it needs (the capture hooks, say) before it runs the program.
#pragma once

#include <chrono>

#include "game/bench/make_bench.h"
#include "game/screen/screen.h"
#include "game/screens/screens.h"
#include "game/shell/application.h"
#include "platform/win32/x11/x11.h"

inline Vesk::ProgramParts InProcessGameParts() {
  Vesk::ProgramParts parts;
  parts.shell.makeBench = Vesk::MakeBench;
  parts.shell.makeSplash = Vesk::MakeSplash;
  parts.shell.makeTitle = Vesk::MakeTitle;
  parts.shell.makeCredits = Vesk::MakeCredits;
  parts.shell.makeOptions = Vesk::MakeOptions;
  parts.shell.makePause = Vesk::MakePause;
  parts.shell.makeBoard = Vesk::MakeBoard;
  parts.shell.makeReader = Vesk::MakeReader;
  parts.shell.makeConfirm = Vesk::MakeConfirmDialog;
  parts.shell.wallClock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  parts.openDisplay = [] { return win32::x11::Install(); };
  return parts;
}
