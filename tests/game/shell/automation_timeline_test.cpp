// The automation timeline on a fake clock: frames of a fixed step, hooks that
// record what the timeline asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/application.h"

namespace Vesk {
namespace {

// Drives the timeline through short scripted runs and checks what it asks for, in which order and
// with which exit code. A test turns command-line words into options, hands the timeline the hooks
// of a Recorder, steps it with Frame or RunFrames, then compares the log with Finished, Elapsed
// and ExitOverride. The Recorder is the shared state: its flags are the answers the hooks give,
// and its log and update count are the evidence. The hooks read the flags when called, so a test
// can change an answer between frames.
struct Recorder {
  std::vector<std::string> log;
  bool smokeOk = true;
  bool snapshotOk = true;
  bool requestsOk = true;
  bool selfTestEnded = false;
  bool selfTestPassed = true;
  int updates = 0;

  // The lambdas hold a pointer to this Recorder, so it must outlive the timeline and stay at its
  // address; the tests declare it first for that reason.
  AutomationHooks Hooks() {
    return {
        .updateShell = [this](double) { ++updates; },
        .runContentSmoke = [this] { log.push_back("content smoke"); return smokeOk; },
        .setupScene = [this](const std::string& scene) { log.push_back("scene " + scene); },
        .handleCaptureRequest = [this] { log.push_back("capture request"); return requestsOk; },
        .saveSnapshot = [this](const std::filesystem::path& path, std::string* failure) {
          log.push_back("snapshot " + path.string());
          if (!snapshotOk) *failure = "No space left on device";
          return snapshotOk;
        },
        .requestClose = [this] { log.push_back("close"); },
        .selfTestEnded = [this] { return selfTestEnded; },
        .selfTestPassed = [this] { return selfTestPassed; },
    };
  }
};

LaunchOptions Options(std::vector<std::string> words) {
  // The program name goes in front because the parser is given the whole command line, as argv
  // would hold it.
  words.insert(words.begin(), "tavrin-vesk");
  return ParseLaunchOptions(words);
}

// Runs frames of `step` until the timeline finishes or `limit` seconds pass.
void RunFrames(AutomationTimeline& timeline, double step, double limit) {
  // Adding 0.5 rounds to the nearest count, so a quotient just under a whole number loses no
  // frame: 5.0 / 0.1 + 0.5 is about 50.5, which gives 50 frames.
  const auto frames = static_cast<int>(limit / step + 0.5);
  for (int i = 0; i < frames && !timeline.Finished(); ++i) timeline.Frame(step);
}

TEST(AutomationTimeline, AnInteractiveRunOnlyUpdatesTheShell) {
  Recorder r;
  AutomationTimeline timeline(Options({}), r.Hooks());
  RunFrames(timeline, 0.1, 5.0);
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(r.updates, 50);
  // Without an automation option the clock stays at zero even after 5 s of frames, and only the
  // frame limit ends the loop.
  EXPECT_EQ(timeline.Elapsed(), 0.0);
}

TEST(AutomationTimeline, ACaptureSetsUpTheSceneRequestsAndWritesThenCloses) {
  Recorder r;
  AutomationTimeline timeline(Options({"--capture", "shots/a.png", "--scene", "overlay-pause"}), r.Hooks());
  timeline.Frame(0.25);
  EXPECT_FALSE(timeline.SceneSetUp()) << "set-up waits until more than 0.25 s have passed";
  timeline.Frame(0.05);
  EXPECT_TRUE(timeline.SceneSetUp());
  RunFrames(timeline, 0.05, 5.0);
  EXPECT_EQ(r.log, (std::vector<std::string>{"scene overlay-pause", "capture request", "snapshot shots/a.png", "close"}));
  // The run starts with 0.25 + 0.05 s and goes on in steps of 0.05 s, so this window is two steps
  // wide and leaves room for rounding in the sum.
  EXPECT_GT(timeline.Elapsed(), 1.7);
  EXPECT_LT(timeline.Elapsed(), 1.8);
  EXPECT_EQ(timeline.ExitOverride(), 0);
  const int updates = r.updates;
  timeline.Frame(0.05);
  EXPECT_EQ(r.updates, updates + 1) << "a finished run still updates the Shell";
  EXPECT_EQ(r.log.size(), 4u);
}

TEST(AutomationTimeline, AShortCaptureDelayWritesBeforeTheRequest) {
  Recorder r;
  AutomationTimeline timeline(Options({"--capture", "a.png", "--capture-delay", "0.5"}), r.Hooks());
  RunFrames(timeline, 0.1, 5.0);
  // No scene is named, so the set-up entry is the bare prefix. The delay of 0.5 s runs out before
  // the requests are due, and closing then ends the run without them.
  EXPECT_EQ(r.log, (std::vector<std::string>{"scene ", "snapshot a.png", "close"}));
  EXPECT_FALSE(timeline.CaptureRequested());
}

// A delay shorter than the set-up wait still pictures the scene: the snapshot
// waits for the frame that sets it up.
TEST(AutomationTimeline, ADelayShorterThanTheSetUpWaitsForTheScene) {
  Recorder r;
  AutomationTimeline timeline(Options({"--capture", "a.png", "--scene", "overlay-pause", "--capture-delay", "0.1"}),
                              r.Hooks());
  // 0.2 s is past the delay of 0.1 s but not past the set-up wait of 0.25 s; the next frame
  // reaches 0.3 s and does both, set-up first.
  timeline.Frame(0.2);
  EXPECT_TRUE(r.log.empty()) << "no snapshot before the scene is set up";
  timeline.Frame(0.1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"scene overlay-pause", "snapshot a.png", "close"}));
}

// Every comparison is "greater than": a delay of exactly 0.8 s writes in the
// frame that first passes 0.8 s, just after the requests are applied.
TEST(AutomationTimeline, ADelayOfPointEightAppliesTheRequestsInTheFrameOfTheCapture) {
  Recorder r;
  AutomationTimeline timeline(Options({"--capture", "a.png", "--capture-delay", "0.8"}), r.Hooks());
  // Two steps of 0.4 add up to exactly the double 0.8, while eight steps of 0.1 would land
  // slightly below it, so the boundary itself is tested.
  timeline.Frame(0.4);
  timeline.Frame(0.4);
  EXPECT_EQ(r.log, (std::vector<std::string>{"scene "})) << "0.8 s is not past 0.8 s";
  timeline.Frame(0.01);
  EXPECT_EQ(r.log, (std::vector<std::string>{"scene ", "capture request", "snapshot a.png", "close"}));
  EXPECT_TRUE(timeline.CaptureRequested());
  EXPECT_TRUE(timeline.Finished());
}

TEST(AutomationTimeline, AFailedSnapshotGivesExitThree) {
  Recorder r;
  r.snapshotOk = false;
  AutomationTimeline timeline(Options({"--capture", "a.png"}), r.Hooks());
  ::testing::internal::CaptureStderr();
  RunFrames(timeline, 0.1, 5.0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "capture: cannot write a.png: No space left on device\n");
  EXPECT_TRUE(timeline.Finished());
  EXPECT_EQ(timeline.ExitOverride(), 3);
  // A failed write still asks for the close, so the process ends and can report its code.
  EXPECT_EQ(r.log.back(), "close");
}

// A request that no screen could apply: the window is not the scene asked
// for, so the run ends at once with its own exit code and no picture.
TEST(AutomationTimeline, ARequestNotAppliedEndsTheRunWithoutASnapshot) {
  Recorder r;
  r.requestsOk = false;
  AutomationTimeline timeline(Options({"--capture", "a.png", "--scene", "splash"}), r.Hooks());
  ::testing::internal::CaptureStderr();
  RunFrames(timeline, 0.1, 5.0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "capture: a request of the scene was not applied; no screenshot is written\n");
  EXPECT_TRUE(timeline.Finished());
  // In steps of 0.1 s the first frame past 0.8 s is at about 0.9 s, well before the default
  // capture delay.
  EXPECT_LT(timeline.Elapsed(), 1.0) << "the run ends with the requests, not at the capture delay";
  EXPECT_EQ(timeline.ExitOverride(), static_cast<int>(ExitCode::CaptureRequestFailed));
  EXPECT_EQ(r.log, (std::vector<std::string>{"scene splash", "capture request", "close"}));
}

TEST(AutomationTimeline, ACapturePathCreatesItsFolders) {
  // The process id keeps test processes running side by side out of each other's folder; the
  // removal below clears what an earlier run with the same id left.
  const auto root = std::filesystem::temp_directory_path() / ("vesk-timeline-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  Recorder r;
  AutomationTimeline timeline(Options({"--capture", (root / "x" / "y" / "a.png").string()}), r.Hooks());
  RunFrames(timeline, 0.1, 5.0);
  // The snapshot hook only logs its path, so these folders can only come from the timeline itself.
  EXPECT_TRUE(std::filesystem::is_directory(root / "x" / "y"));
  std::filesystem::remove_all(root);
}

TEST(AutomationTimeline, SelfTestVerdicts) {
  struct Case {
    bool smokeOk;
    bool passed;
    int exit;
  };
  // Either failure alone, of the content smoke or of the self-test, must give exit 2.
  for (const Case& c : {Case{true, true, 0}, Case{true, false, 2}, Case{false, true, 2}}) {
    Recorder r;
    r.smokeOk = c.smokeOk;
    r.selfTestPassed = c.passed;
    AutomationTimeline timeline(Options({"--smoke", "--capture", "never.png"}), r.Hooks());
    RunFrames(timeline, 0.1, 2.0);
    // Only a run whose content smoke passed must still be going here; with smokeOk false the
    // condition is false whether or not the run has ended.
    EXPECT_FALSE(timeline.Finished() && c.smokeOk) << "the self-test is still running";
    r.selfTestEnded = true;
    RunFrames(timeline, 0.1, 1.0);
    EXPECT_TRUE(timeline.Finished());
    EXPECT_EQ(timeline.ExitOverride(), c.exit);
    EXPECT_EQ(r.log.front(), "content smoke");
    EXPECT_EQ(r.log.back(), "close");
    // rfind from position 0 can match only at the start, so it returns 0 just for entries that
    // begin with "snapshot".
    for (const std::string& entry : r.log) EXPECT_NE(entry.rfind("snapshot", 0), 0u) << "a self-test takes no capture";
  }
}

TEST(AutomationTimeline, ASelfTestTimesOutAfterNinetySeconds) {
  Recorder r;
  AutomationTimeline timeline(Options({"--smoke"}), r.Hooks());
  ::testing::internal::CaptureStderr();
  // selfTestEnded stays false throughout: 895 frames stop short of 90 s, and ten more carry the
  // clock to about 90.5 s.
  RunFrames(timeline, 0.1, 89.5);
  EXPECT_FALSE(timeline.Finished());
  RunFrames(timeline, 0.1, 1.0);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(timeline.Finished());
  EXPECT_EQ(timeline.ExitOverride(), 2);
  EXPECT_EQ(errors, "smoke: timed out\n");
}

}  // namespace
}  // namespace Vesk
