// The game's entry: sets the character-class locale, hands the screens, the
// Bench, the diagnostics and the platform hooks to the start-up, and runs it.
#include <chrono>
#include <clocale>

#include "game/bench/make_bench.h"
#include "game/diagnostics/diagnostics.h"
#include "game/screen/screen.h"
#include "game/screens/screens.h"
#include "game/shell/application.h"
#include "platform/win32/x11/x11.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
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
  // The Bench joins here once its screen is built; until then opening a
  // ticket leaves the current screen in place.
  parts.shell.platformUserId = Vesk::PlatformUserId;
  parts.shell.platformSetPresence = Vesk::PlatformSetPresence;
  parts.shell.platformSyncAchievements = Vesk::PlatformSyncAchievements;
  parts.shell.platformCanShowKeyboard = Vesk::PlatformCanShowKeyboard;
  parts.shell.platformShowKeyboard = Vesk::PlatformShowKeyboard;
  parts.shell.wallClock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  parts.renderAudioDiagnostic = Vesk::RenderAudioDiagnostic;
  parts.runContentSmoke = Vesk::RunContentSmoke;
  parts.setupCaptureScene = Vesk::SetupCaptureScene;
  parts.handleCaptureRequest = Vesk::HandleCaptureRequest;
  parts.openDisplay = [] { return win32::x11::Install(); };
  parts.platformStart = Vesk::PlatformStart;
  parts.platformShutdown = Vesk::PlatformShutdown;
  return Vesk::RunApplication(argc, argv, parts);
}
