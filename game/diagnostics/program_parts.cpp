// The game program's parts.
#include "game/diagnostics/program_parts.h"

#include <chrono>

#include "game/bench/make_bench.h"
#include "game/diagnostics/diagnostics.h"
#include "game/screen/screen.h"
#include "game/screens/screens.h"
#include "platform/win32/x11/x11.h"

namespace Vesk {

// Fills one set of hooks through which the program reaches its screens, platform calls and
// diagnostic modes. GameProgramParts returns a new set by value and starts nothing itself: the
// display opens, the platform starts or a mode runs when the caller uses the matching hook. Only
// the wall clock and the display hook hold code of their own. The assertion stops the build when
// the two declarations of the lost-display exit code drift apart.
static_assert(static_cast<int>(ExitCode::DisplayLost) == win32::x11::kExitDisplayLost,
              "the program's exit code for a lost display is the window layer's");

ProgramParts GameProgramParts() {
  ProgramParts parts;
  parts.shell.makeBench = MakeBench;
  parts.shell.makeSplash = MakeSplash;
  parts.shell.makeTitle = MakeTitle;
  parts.shell.makeCredits = MakeCredits;
  parts.shell.makeOptions = MakeOptions;
  parts.shell.makePause = MakePause;
  parts.shell.makeBoard = MakeBoard;
  parts.shell.makeReader = MakeReader;
  parts.shell.makeConfirm = MakeConfirmDialog;
  parts.shell.platformUserId = PlatformUserId;
  parts.shell.platformSetPresence = PlatformSetPresence;
  parts.shell.platformSyncAchievements = PlatformSyncAchievements;
  parts.shell.platformCanShowKeyboard = PlatformCanShowKeyboard;
  parts.shell.platformShowKeyboard = PlatformShowKeyboard;
  // Seconds counted from an arbitrary epoch: the difference between two readings has a meaning, a
  // single reading is not a date. Setting the system's time does not move it.
  parts.shell.wallClock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  parts.renderAudioDiagnostic = RenderAudioDiagnostic;
  parts.runContentSmoke = RunContentSmoke;
  parts.setupCaptureScene = SetupCaptureScene;
  parts.handleCaptureRequest = HandleCaptureRequest;
  parts.openDisplay = [] {
    using win32::x11::DisplayRefusal;
    const win32::x11::InstallOutcome outcome = win32::x11::InstallOrSayWhy();
    DisplayOpening opening;
    switch (outcome.refusal) {
      case DisplayRefusal::Taken: opening.result = DisplayOpening::Result::Opened; break;
      // Keeps the result and reason that a new DisplayOpening starts with; the two cases below set
      // CannotDraw with words made from the depth.
      case DisplayRefusal::NoDisplay: break;
      case DisplayRefusal::ColourDepth:
        opening = {.result = DisplayOpening::Result::CannotDraw, .why = ColourDepthWords(outcome.depth)};
        break;
      case DisplayRefusal::PixelLayout:
        opening = {.result = DisplayOpening::Result::CannotDraw, .why = PixelLayoutWords(outcome.depth)};
        break;
    }
    return opening;
  };
  parts.platformStart = PlatformStart;
  parts.platformShutdown = PlatformShutdown;
  return parts;
}

}  // namespace Vesk
