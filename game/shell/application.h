// The program's start-up and shut-down: the parts the program hands over,
// the automation timeline the frame callback runs in self-test and capture
// runs, and RunApplication, which serves the modes without a window and
// otherwise builds the window and the Shell and runs the loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/shell/folder_claim.h"
#include "game/shell/launch_options.h"
#include "game/shell/shell_parts.h"

namespace Vesk {

class Shell;

// The exit codes of the program. AnotherCopyRunning: an interactive run
// found its user folder held by another copy of the game and wrote nothing.
// CaptureRequestFailed: a request of the capture scene reached no screen that
// could apply it, so no screenshot was written (the window would not show the
// scene that was asked for). DisplayLost: the window layer's run loop ended
// because the display went away (the player's files were saved as on a
// close). DisplayCannotDraw: the display opened, but its screen takes no
// pixels the game can draw (a 16-bit screen, for one); no window was made.
enum class ExitCode : int {
  Ok = 0,
  NoWindow = 1,
  SelfTestFailed = 2,
  CaptureFailed = 3,
  AnotherCopyRunning = 4,
  CaptureRequestFailed = 5,
  DisplayCannotDraw = 6,
  DisplayLost = 74,
};

// What a second copy on the same user folder says, on standard error and in
// the window it shows before it ends: the title, and the message that names
// the folder and what to do.
struct AnotherCopyMessage {
  std::string title;
  std::string message;
};
AnotherCopyMessage AnotherCopyRunningMessage(const std::filesystem::path& folder);

// What opening the display found: it opened, there is none, or the game
// cannot draw on its screen, with what the screen offers and what the game
// needs in words.
struct DisplayOpening {
  enum class Result { Opened, NoDisplay, CannotDraw };
  Result result = Result::NoDisplay;
  std::string why;  // CannotDraw: "the display offers 16-bit colour; ..."
};

// The words of a display whose screen has `depth` bits per pixel, other than
// 24 or 32: "the display offers 16-bit colour; the game needs 24-bit colour".
std::string ColourDepthWords(int depth);
// The words of a 24- or 32-bit screen whose pixels are not the game's
// (other channel masks, or big-endian pixels).
std::string PixelLayoutWords(int depth);

// The diagnostic modes and platform hooks of the program, handed to
// RunApplication with the Shell's parts.
struct ProgramParts {
  ShellParts shell;
  // Renders the soundtrack diagnostic to a WAV file; the program's exit code.
  std::function<int(const std::string&)> renderAudioDiagnostic;
  // The content checks that start a self-test; false when they fail.
  std::function<bool(Shell&)> runContentSmoke;
  // A capture run's scene set-up (the scene's name and the "--closed" count)
  // answers the requests that handleCaptureRequest applies later; that
  // answers false when any of them could not be applied.
  std::function<std::vector<std::string>(Shell&, const std::string&, std::int32_t)> setupCaptureScene;
  std::function<bool(Shell&, const std::vector<std::string>&)> handleCaptureRequest;
  // Connects the window layer to the display. Without one the run ends with
  // ExitCode::NoWindow; on one that it cannot draw on, with
  // ExitCode::DisplayCannotDraw and the words why on standard error. Empty:
  // the window layer's default.
  std::function<DisplayOpening()> openDisplay;
  std::function<void()> platformStart;
  std::function<void()> platformShutdown;
};

// What one frame of an automation run does, in the order the timeline calls
// it; the frame callback fills these from the Shell and the window.
struct AutomationHooks {
  std::function<void(double)> updateShell;
  std::function<bool()> runContentSmoke;
  std::function<void(const std::string&)> setupScene;
  // False when a request could not be applied: the run then ends without a
  // screenshot (ExitCode::CaptureRequestFailed).
  std::function<bool()> handleCaptureRequest;
  // Writes the window as a PNG; on false it puts the cause in words into
  // its second argument.
  std::function<bool(const std::filesystem::path&, std::string*)> saveSnapshot;
  std::function<void()> requestClose;
  // The self-test has ended (its step became negative), and its verdict.
  std::function<bool()> selfTestEnded;
  std::function<bool()> selfTestPassed;
};

// The run state the frame callback keeps: set-up after 0.25 s, the capture
// request after 0.8 s (a request that cannot be applied ends the run at once,
// without a screenshot), the screenshot once the capture delay has passed,
// and the self-test's end or its 90 s timeout. The flags never go back.
class AutomationTimeline {
 public:
  AutomationTimeline(const LaunchOptions& options, AutomationHooks hooks);

  // One frame: updates the Shell, then (automation runs only) advances the
  // timeline by `seconds`.
  void Frame(double seconds);

  bool Finished() const { return finished_; }
  bool SceneSetUp() const { return scene_set_up_; }
  bool CaptureRequested() const { return capture_requested_; }
  double Elapsed() const { return elapsed_; }
  // Replaces the run loop's result when not 0.
  int ExitOverride() const { return exit_override_; }
  double CaptureDelay() const { return capture_delay_; }

 private:
  void Finish(int exit_code);
  void TakeCapture();

  LaunchOptions options_;
  AutomationHooks hooks_;
  bool automation_;
  bool finished_ = false;
  bool scene_set_up_ = false;
  bool capture_requested_ = false;
  double elapsed_ = 0.0;
  int exit_override_ = 0;
  double capture_delay_;
};

// Runs the program: argv holds UTF-8 arguments, the first being the program.
// Returns the process exit code (see ExitCode; "--audio-render" gives the
// diagnostic's own result). An interactive run owns its user folder while it
// runs (kUserFolderLockName); when another copy of the game owns it, the run
// writes nothing, says so on standard error and in a window of its own (when
// a display can be opened), and ends with AnotherCopyRunning once the player
// closes that window. A folder that cannot be made or locked for another
// reason (a read-only folder, a file system without locks) is used as before
// (ClaimUserFolder). SIGTERM, SIGINT and SIGHUP close an interactive run as
// Alt+F4 does; more of them while it saves change nothing.
int RunApplication(int argc, const char* const* argv, const ProgramParts& parts);

}  // namespace Vesk
