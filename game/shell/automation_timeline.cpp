// The automation timeline of self-test and capture runs.
#include <cstdio>
#include <string>
#include <system_error>

#include "game/shell/application.h"

namespace Vesk {

namespace {
// Steps an unattended run forward from the frame loop. Each frame adds its time to one clock, and
// that clock decides when the scene is set up, when the capture request is handled and when the
// picture is taken; a smoke run instead waits for the self-test to end or run out of time. Every
// ending sets finished_, after which frames only update the shell. Hooks may be empty, but an
// empty one counts as a failure where its answer decides the result.
constexpr double kSceneSetUpSeconds = 0.25;
constexpr double kCaptureRequestSeconds = 0.8;
}  // namespace

AutomationTimeline::AutomationTimeline(const LaunchOptions& options, AutomationHooks hooks)
    : options_(options),
      hooks_(std::move(hooks)),
      automation_(options.IsAutomation()),
      capture_delay_(EffectiveCaptureDelay(options)) {}

void AutomationTimeline::Finish(int exit_code) {
  // The code is stored before the close is asked for, so it is already in place if the hook acts
  // at once.
  exit_override_ = exit_code;
  finished_ = true;
  if (hooks_.requestClose) hooks_.requestClose();
}

void AutomationTimeline::TakeCapture() {
  finished_ = true;
  const std::filesystem::path path(options_.capturePath);  // UTF-8 on this system
  if (path.has_parent_path()) {
    // An error here is dropped because a folder that could not be made shows up again when the
    // picture is written.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  // This text is printed when there is no snapshot hook to replace it.
  std::string failure = "nothing can take a snapshot";
  if (!hooks_.saveSnapshot || !hooks_.saveSnapshot(path, &failure)) {
    exit_override_ = static_cast<int>(ExitCode::CaptureFailed);
    std::fprintf(stderr, "capture: cannot write %s: %s\n", options_.capturePath.c_str(), failure.c_str());
    std::fflush(stderr);
  }
  if (hooks_.requestClose) hooks_.requestClose();
}

void AutomationTimeline::Frame(double seconds) {
  if (hooks_.updateShell) hooks_.updateShell(seconds);
  if (!automation_ || finished_) return;
  elapsed_ += seconds;

  if (!scene_set_up_ && elapsed_ > kSceneSetUpSeconds) {
    scene_set_up_ = true;
    if (options_.smoke) {
      if (!hooks_.runContentSmoke || !hooks_.runContentSmoke()) {
        Finish(static_cast<int>(ExitCode::SelfTestFailed));
        return;
      }
    } else if (hooks_.setupScene) {
      hooks_.setupScene(options_.scene);
    }
  }

  if (!options_.smoke) {
    // These are separate tests, not a chain: with the default delay of 1.7 s, a first frame of 2 s
    // sets up the scene, handles the request and takes the picture in one call, in that order.
    if (scene_set_up_ && !capture_requested_ && elapsed_ > kCaptureRequestSeconds) {
      capture_requested_ = true;
      if (hooks_.handleCaptureRequest && !hooks_.handleCaptureRequest()) {
        // The window does not show the scene that was asked for: a picture
        // of it would pass for the scene.
        std::fputs("capture: a request of the scene was not applied; no screenshot is written\n", stderr);
        std::fflush(stderr);
        Finish(static_cast<int>(ExitCode::CaptureRequestFailed));
        return;
      }
    }
    if (scene_set_up_ && elapsed_ > capture_delay_) TakeCapture();
    return;
  }

  if (!scene_set_up_) return;
  if (hooks_.selfTestEnded && hooks_.selfTestEnded()) {
    const bool passed = hooks_.selfTestPassed && hooks_.selfTestPassed();
    Finish(passed ? static_cast<int>(ExitCode::Ok) : static_cast<int>(ExitCode::SelfTestFailed));
    return;
  }
  // Tested after the end of the self-test, so a test that ends in the very frame that passes the
  // limit is still judged by its own result.
  if (elapsed_ > kSelfTestTimeout) {
    std::fputs("smoke: timed out\n", stderr);
    Finish(static_cast<int>(ExitCode::SelfTestFailed));
  }
}

}  // namespace Vesk
