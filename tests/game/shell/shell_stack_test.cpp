// The Shell without a window: the screen stack, the frame update's order,
// clamping, toasts, the editor's placement and the base screen's single Leave.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>

#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "platform/win32/queue.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/game/shell/user_folder_fixture.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

namespace Vesk::testing {
namespace {

// Tests of a Shell without a window. The screens made here write each call they receive to the
// journal, so the tests compare the order of whole call sequences and not just the final state.
// Calls such as SetScreen only queue work; Update carries it out, which is why nearly every step
// is followed by one.
class ShellStack : public ::testing::Test {
 protected:
  ShellStack() : shell(std::make_shared<Shell>(nullptr, RunKind::Automation, RecordingParts(&journal))) {
    // Drops the "splash enter" written during construction, so a test's journal starts with its
    // own actions.
    journal.clear();
  }
  // The screen keeps a plain pointer to this fixture's Shell and to its journal, so it should be
  // handed to that Shell and to no other. Without a script it asks for no editor, since the
  // default rectangle keeps the editor hidden.
  std::unique_ptr<RecordingScreen> Make(std::string name, ScreenScript script = {}) {
    return std::make_unique<RecordingScreen>(shell.get(), &journal, std::move(name), script);
  }

  // Declared before shell so that it outlives it: the screens still write "leave" and "destroyed"
  // entries while the Shell is torn down.
  std::vector<std::string> journal;
  std::shared_ptr<Shell> shell;
};

TEST_F(ShellStack, TheSplashIsTheEnteredBaseAfterConstruction) {
  std::vector<std::string> own;
  // Uses a journal of its own because the fixture has already cleared the entry this test looks
  // for.
  auto fresh = std::make_shared<Shell>(nullptr, RunKind::Automation, RecordingParts(&own));
  EXPECT_EQ(own, (std::vector<std::string>{"splash enter"}));
  ASSERT_NE(fresh->BaseScreen(), nullptr);
  EXPECT_STREQ(fresh->TopScreen()->Name(), "splash");
}

// Before its first fit a new Shell's grids are 160 x 50 cells of 9 x 18
// pixels, the main one at cell-size factor 0.8, and both know whether the
// 18-pixel face is there; the editor waits hidden.
TEST_F(ShellStack, ANewShellHasItsGridsAndAHiddenEditor) {
  // This is a global that other tests read too, so its value is saved here and put back at the
  // end.
  const bool registered = Unscii18Registered;
  for (const bool face : {false, true}) {
    // Must be set before the Shell is made, because the grids are checked as the constructor left
    // them, with no fit in between.
    Unscii18Registered = face;
    auto fresh = std::make_shared<Shell>(nullptr, RunKind::Automation, RecordingParts(&journal));
    for (const CellGrid* grid : {&fresh->mainGrid(), &fresh->bootGrid()}) {
      // 160 columns of 9 pixels and 50 rows of 18 pixels make 1440 x 900.
      EXPECT_EQ(grid->columns, 160);
      EXPECT_EQ(grid->rows, 50);
      EXPECT_EQ(grid->cellPixelWidth, 9);
      EXPECT_EQ(grid->cellPixelHeight, 18);
      EXPECT_EQ(grid->nineWideFontAvailable, face);
    }
    EXPECT_FLOAT_EQ(fresh->mainGrid().sizeFactor, 0.8f);
    EXPECT_FLOAT_EQ(fresh->bootGrid().sizeFactor, 1.0f);
    EXPECT_FALSE(fresh->editor()->IsVisible());
  }
  Unscii18Registered = registered;
}

// A Shell that goes tells its base screen to leave, not its overlays, and
// destroys the overlays first.
// A settings save and a look change place the editor over the base screen's
// rectangle at once: the next frame finds it where it belongs.
TEST_F(ShellStack, SettingsAndLookChangesPlaceTheEditorAtOnce) {
  auto made = Make("bench", {.editorRect = {5, 7, 101, 41}});
  // Taken before the move. It stays valid as long as the screen remains the Shell's base, which it
  // does until the end of this test.
  RecordingScreen* bench = made.get();
  shell->SetScreen(std::move(made));
  shell->Update(0.016);
  const vx::Rect first = shell->editor()->Bounds();
  // Without a visible starting placement the comparisons below would prove nothing.
  ASSERT_GT(first.width, 0);
  // Compares exactly, without a tolerance: a second placement from the same input has to give the
  // very same numbers.
  const auto same = [](const vx::Rect& a, const vx::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  const auto changes = std::initializer_list<std::pair<const char*, std::function<void()>>>{
      {"a settings save", [&] { shell->SaveSettings(); }},
      {"a look change", [&] {
         // Flips whatever look the grid has now, so this is a real change whichever look the Shell
         // starts with.
         Stage(*shell).settings().look = shell->mainGrid().look == Look::Modern ? Look::Classic : Look::Modern;
         shell->ApplyLookChange();
       }}};
  float left = 10;
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Changing the script moves nothing by itself. The left edge goes from 5 to 10 and then to 20,
    // so each change has a new place to put the editor.
    bench->script.editorRect = {left, 12, 60, 20};
    left += 10;
    const vx::Rect before = shell->editor()->Bounds();
    change();
    const vx::Rect placed = shell->editor()->Bounds();
    // The call alone has moved the editor, as no frame has run since the script changed.
    EXPECT_FALSE(same(placed, before));
    shell->Update(0.016);
    // The frame's own placement lands on the same rectangle, so the editor does not jump one frame
    // later.
    EXPECT_TRUE(same(shell->editor()->Bounds(), placed));
  }
}

TEST_F(ShellStack, AShellThatGoesTellsOnlyItsBaseToLeave) {
  shell->PushScreen(Make("over"));
  journal.clear();
  // The fixture holds the Shell's only lasting reference, so this destroys it here and its last
  // entries can still be read.
  shell.reset();
  // "over" is destroyed without a "leave". The base leaves while the overlay still exists, and is
  // itself destroyed last.
  EXPECT_EQ(journal, (std::vector<std::string>{"splash leave", "over destroyed", "splash destroyed"}));
}

// Only one screen can wait at a time. Queuing "second" destroys "first" at once, and as "first"
// was never entered it gets neither an enter nor a leave.
TEST_F(ShellStack, OnlyTheSecondOfTwoQueuedScreensEnters) {
  shell->SetScreen(Make("first"));
  shell->SetScreen(Make("second"));
  EXPECT_EQ(journal, (std::vector<std::string>{"first destroyed"}));
  EXPECT_TRUE(shell->SwitchPending());
  shell->Update(0.016);
  // The old base leaves and is destroyed before the new one enters, so the two are never active
  // together.
  EXPECT_EQ(journal, (std::vector<std::string>{"first destroyed", "splash leave", "splash destroyed", "second enter"}));
  EXPECT_STREQ(shell->BaseScreen()->Name(), "second");
  // The next switch tells the new base to leave in its turn and lets go of a
  // pressed hotspot.
  Stage(*shell).pressedHotspot() = 2;
  // Stands for a hotspot held down at the time of the switch; -1 means that none is. An index kept
  // across the switch would point into the hotspots of another screen.
  journal.clear();
  shell->SetScreen(Make("third"));
  shell->Update(0.016);
  EXPECT_EQ(journal, (std::vector<std::string>{"second leave", "second destroyed", "third enter"}));
  EXPECT_EQ(shell->pressedHotspot(), -1);
}

TEST_F(ShellStack, ASwitchLetsTheOverlaysLeaveBottomUpBeforeTheBase) {
  shell->PushScreen(Make("o1"));
  shell->PushScreen(Make("o2"));
  shell->PushScreen(Make("o3"));
  EXPECT_STREQ(shell->TopScreen()->Name(), "o3");
  journal.clear();
  shell->SetScreen(Make("next"));
  shell->Update(0.016);
  // A switch works in two passes over the overlays: all of them leave, and only then are they
  // destroyed, both from the bottom up. Overlays that close themselves go the other way, each
  // leaving and being destroyed before the next one below.
  EXPECT_EQ(journal, (std::vector<std::string>{"o1 leave", "o2 leave", "o3 leave", "o1 destroyed", "o2 destroyed",
                                               "o3 destroyed", "splash leave", "splash destroyed", "next enter"}));
  EXPECT_TRUE(shell->Overlays().empty());
}

TEST_F(ShellStack, AnOverlayClosingItselfGoesInTheSameUpdateAndTheEditorRegainsFocus) {
  shell->SetScreen(Make("bench", {.editorRect = {10, 10, 200, 100}}));
  shell->Update(0.016);
  shell->PushScreen(Make("lower"));
  shell->PushScreen(Make("pause", {.closeOnUpdate = true}));
  journal.clear();
  // The overlay asks to close while it is being updated, and the same update removes it. "lower"
  // has no entries, so it was not disturbed.
  shell->Update(0.016);
  EXPECT_EQ(journal, (std::vector<std::string>{"pause leave", "pause destroyed"}));
  ASSERT_EQ(shell->Overlays().size(), 1u);
  EXPECT_FALSE(shell->editorFocused()) << "an overlay is still open";
  // Setting done is how a screen asks to go; the Shell acts on it in the next update.
  shell->Overlays()[0]->done = true;
  shell->Update(0.016);
  EXPECT_TRUE(shell->Overlays().empty());
  // Focus comes back only with the last overlay gone, and without anyone asking for it.
  EXPECT_TRUE(shell->editorFocused());
  EXPECT_TRUE(shell->editor()->IsVisible());
  // A pushed overlay, and a base screen as it is queued, take the keyboard
  // from the editor at once.
  shell->PushScreen(Make("help"));
  EXPECT_FALSE(shell->editorFocused());
  shell->Overlays()[0]->done = true;
  shell->Update(0.016);
  ASSERT_TRUE(shell->editorFocused());
  shell->SetScreen(Make("board"));
  // The switch has not happened yet, but keys typed from now on must not reach the text of the
  // screen that is about to go.
  EXPECT_FALSE(shell->editorFocused());
  // While the switch is pending the editor is not placed from the old base.
  shell->PlaceEditor();
  EXPECT_FALSE(shell->editor()->IsVisible());
}

// Pushing an overlay, and every frame, place the editor from the base
// screen's rectangle as it stands.
TEST_F(ShellStack, PushingAnOverlayAndEveryFramePlaceTheEditor) {
  shell->SetScreen(Make("bench", {.editorRect = {10, 10, 200, 100}}));
  shell->Update(0.016);
  ASSERT_TRUE(shell->editor()->IsVisible());
  // The cast holds because this base was made by Make. An empty rectangle says that the screen
  // wants no editor.
  static_cast<RecordingScreen*>(shell->BaseScreen())->script.editorRect = {};
  shell->PushScreen(Make("pause"));
  // No update has run since the push, so the push itself placed the editor and thereby hid it.
  EXPECT_FALSE(shell->editor()->IsVisible());
  // Every frame places it again as the base screen asks.
  static_cast<RecordingScreen*>(shell->BaseScreen())->script.editorRect = {10, 10, 200, 100};
  shell->Update(0.016);
  EXPECT_TRUE(shell->editor()->IsVisible());
}

TEST_F(ShellStack, OverlaysClosingInOneUpdateLeaveFromTheTopDown) {
  shell->PushScreen(Make("kept"));
  shell->PushScreen(Make("lower", {.closeOnUpdate = true}));
  shell->PushScreen(Make("upper", {.closeOnUpdate = true}));
  journal.clear();
  Stage(*shell).pressedHotspot() = 1;
  shell->Update(0.016);
  // Each closing overlay leaves and is destroyed before the one below it is handled: "upper" is
  // gone before "lower" leaves. "kept" sits at the bottom and is not touched.
  EXPECT_EQ(journal, (std::vector<std::string>{"upper leave", "upper destroyed", "lower leave", "lower destroyed"}));
  EXPECT_EQ(shell->pressedHotspot(), -1) << "closing an overlay lets go of a pressed hotspot";
  ASSERT_EQ(shell->Overlays().size(), 1u);
  EXPECT_STREQ(shell->TopScreen()->Name(), "kept");
}

// A finished base takes two updates to replace. The first clears its done flag and queues the
// title; the second makes the switch.
TEST_F(ShellStack, ABaseScreenThatIsDoneGivesWayToTheTitleOneUpdateLater) {
  shell->BaseScreen()->done = true;
  shell->Update(0.016);
  EXPECT_STREQ(shell->BaseScreen()->Name(), "splash");
  EXPECT_FALSE(shell->BaseScreen()->done);
  EXPECT_TRUE(shell->SwitchPending());
  shell->Update(0.016);
  EXPECT_STREQ(shell->BaseScreen()->Name(), "title");
  EXPECT_EQ(journal, (std::vector<std::string>{"splash leave", "splash destroyed", "title enter"}));
}

TEST_F(ShellStack, FrameTimesAreClampedToATenthOfASecond) {
  struct Case {
    double dt;
    double advance;
  };
  // The lower bound is 0, so the clock cannot run backwards: -1.0 advances it by nothing. The
  // upper bound is 0.1 itself, and a long stall of 0.5 also counts as 0.1.
  for (const Case& c : {Case{0.5, 0.1}, Case{-1.0, 0.0}, Case{0.05, 0.05}, Case{0.1, 0.1}}) {
    const double before = shell->clock();
    shell->Update(c.dt);
    // Compared with a small rounding allowance, since the advance is the difference of two clock
    // values that have already been added up.
    EXPECT_DOUBLE_EQ(shell->clock() - before, c.advance) << "dt " << c.dt;
  }
}

TEST_F(ShellStack, AToastShownAtTenIsGoneAtTheFirstUpdatePast13Point2) {
  testing::Stage(*shell).clock() = 10.0;
  shell->Toast("Saved", ToastKind::Notice);
  // A notice lasts 3.2 seconds on the Shell's clock: 10.0 + 3.2 = 13.2.
  EXPECT_DOUBLE_EQ(shell->toastEnd(), 13.2);
  testing::Stage(*shell).clock() = shell->toastEnd() - 0.01;
  EXPECT_TRUE(shell->ToastActive());
  testing::Stage(*shell).clock() = shell->toastEnd();
  EXPECT_FALSE(shell->ToastActive()) << "a toast shows until its end time, not at it";
  testing::Stage(*shell).clock() = 13.1;
  shell->Update(0.1);  // clock 13.2: not past the end yet
  // At the end time the toast no longer counts as active, but its text is still stored. Update
  // clears the text only when the clock is past the end, as with 13.25 below.
  EXPECT_EQ(shell->toastText(), "Saved");
  shell->Update(0.05);
  EXPECT_EQ(shell->toastText(), "");
  EXPECT_EQ(shell->toastEnd(), 0);
}

TEST_F(ShellStack, AnAutomationRunStaysAudibleAndKeepsNoPlayTime) {
  testing::Stage(*shell).settings().mute_unfocused = true;
  // 700 frames of 0.1 make 70 seconds, so any play time counted in whole seconds or even in whole
  // minutes would show.
  for (int i = 0; i < 700; ++i) shell->Update(0.1);
  // Being muted when unfocused is switched on above, and still the soundtrack stays audible in
  // this kind of run.
  EXPECT_TRUE(shell->soundtrack().audible.load());
  EXPECT_EQ(shell->progress().play_seconds, 0u);
}

TEST_F(ShellStack, TheCueFlagFollowsTheTopScreensCue) {
  struct Case {
    Cue cue;
    bool flag;
  };
  for (const Case& c : {Case{Cue::Default, true}, Case{Cue::Reader, true}, Case{Cue::BenchIdle, false},
                        Case{static_cast<Cue>(6), false}}) {
    // The overlays pile up and none is removed, so each case also shows that only the topmost cue
    // counts: BenchIdle turns the flag off although the overlays below it would turn it on.
    shell->PushScreen(Make("overlay", {.musicCue = c.cue}));
    shell->Update(0.016);
    EXPECT_EQ(shell->soundtrack().muffle.load(), c.flag) << "cue " << static_cast<int>(c.cue);
  }
}

TEST_F(ShellStack, AnEditorRectangleFourPixelsWideHidesTheEditor) {
  auto bench = Make("bench", {.editorRect = {0, 0, 100, 50}});
  // Taken before the move so that the script can still be changed once the Shell owns the screen.
  RecordingScreen* raw = bench.get();
  shell->SetScreen(std::move(bench));
  shell->Update(0.016);
  EXPECT_TRUE(shell->editor()->IsVisible());
  // Gives the editor focus first, so that hiding it can be seen to take the focus away.
  shell->SetEditorFocus(true);
  // An editor shows only if it is more than 4 wide and more than 4 high. Here the width of 4 hides
  // it, 4.5 x 5 below shows it, and a height of 4 hides it again.
  raw->script.editorRect = {0, 0, 4, 50};
  shell->PlaceEditor();
  EXPECT_FALSE(shell->editor()->IsVisible());
  EXPECT_FALSE(shell->editorFocused());
  raw->script.editorRect = {0, 0, 4.5f, 5};
  shell->PlaceEditor();
  EXPECT_TRUE(shell->editor()->IsVisible());
  raw->script.editorRect = {0, 0, 100, 4};
  shell->PlaceEditor();
  EXPECT_FALSE(shell->editor()->IsVisible());
}

TEST_F(ShellStack, TheBaseScreenUpdatesFirstThenTheOverlaysBottomUp) {
  shell->SetScreen(Make("base", {.journalUpdates = true}));
  // Makes "base" the base screen before anything is pushed, because a later switch would also
  // remove the overlays.
  shell->Update(0.016);
  shell->PushScreen(Make("lower", {.journalUpdates = true}));
  shell->PushScreen(Make("upper", {.journalUpdates = true}));
  journal.clear();
  shell->Update(0.016);
  EXPECT_EQ(journal, (std::vector<std::string>{"base update", "lower update", "upper update"}));
}

// Both screens would take the key, so the missing "base key" entry shows that the Shell does not
// offer it further down.
TEST_F(ShellStack, KeysGoToTheTopScreenOnly) {
  shell->SetScreen(Make("base", {.takesKeys = true}));
  shell->Update(0.016);
  shell->PushScreen(Make("upper", {.takesKeys = true}));
  journal.clear();
  EXPECT_TRUE(shell->HandleGlobalKey(vx::ui::KeyEvent{.virtual_key = 'A'}));
  EXPECT_EQ(journal, (std::vector<std::string>{"upper key"}));
}

TEST_F(ShellStack, TheEditorKeepsItsFontSizeWithinATolerance) {
  shell->SetScreen(Make("bench", {.editorRect = {0, 0, 100, 50}}));
  shell->Update(0.016);
  // The painter's size is in grid units; the main scale turns it into the size the editor draws
  // at.
  const float wanted = PainterFontSize(shell->mainGrid()) * shell->mainScale();
  EXPECT_FLOAT_EQ(shell->editor()->fontSize, wanted);
  // The editor's own size, off by less than the tolerance, stays.
  shell->editor()->fontSize = wanted + 0.0009f;
  shell->PlaceEditor();
  EXPECT_FLOAT_EQ(shell->editor()->fontSize, wanted + 0.0009f);
  shell->editor()->fontSize = wanted + 0.01f;
  shell->PlaceEditor();
  EXPECT_FLOAT_EQ(shell->editor()->fontSize, wanted);
}

TEST_F(ShellStack, QuitAndDestructionTellTheBaseScreenToLeaveOnce) {
  shell->PushScreen(Make("pause"));
  journal.clear();
  // Quit tells the base to leave but destroys nothing, so the screens still exist until the Shell
  // itself goes.
  shell->Quit();
  EXPECT_TRUE(shell->Closing());
  EXPECT_EQ(journal, (std::vector<std::string>{"splash leave"})) << "the overlays are not told";
  const double before = shell->clock();
  shell->Update(0.05);
  EXPECT_EQ(shell->clock(), before) << "a closing Shell ignores updates";
  shell.reset();
  // "splash leave" appears once: destruction after Quit does not send it again, and only the
  // "destroyed" entries are added.
  EXPECT_EQ(journal, (std::vector<std::string>{"splash leave", "pause destroyed", "splash destroyed"}));
}

TEST(ShellMessages, ANoticeIsAOneButtonDialogWhoseCallbackIgnoresTheAnswer) {
  std::vector<std::string> journal;
  ShellParts parts = RecordingParts(&journal);
  std::string labels;
  std::function<void(bool)> answer;
  // Replaces the dialog with a recording one. The labels are joined as title|ok|cancel, and the
  // callback is kept so that the test can give the answer in the user's place.
  parts.makeConfirm = [&](Shell& shell, std::string_view title, std::string_view, std::string_view ok,
                          std::string_view cancel, ConfirmDefault, std::function<void(bool)> callback) {
    labels = std::string(title) + "|" + std::string(ok) + "|" + std::string(cancel);
    answer = std::move(callback);
    return std::make_unique<RecordingScreen>(&shell, &journal, "dialog");
  };
  auto shell = std::make_shared<Shell>(nullptr, RunKind::Automation, parts);
  std::vector<InterfaceSound> sounds;
  testing::Stage(*shell).soundProbe() = [&](InterfaceSound sound) { sounds.push_back(sound); };
  int calls = 0;
  shell->Notice("Shift 2", "The second shift starts.", [&] { ++calls; });
  // The cancel label is empty, which is what makes this a dialog with one button.
  EXPECT_EQ(labels, "Shift 2|OK|");
  EXPECT_TRUE(sounds.empty()) << "a notice is silent";
  ASSERT_TRUE(answer);
  answer(false);
  // Yes and no both run the callback, so the count reaches 2.
  answer(true);
  EXPECT_EQ(calls, 2);
  EXPECT_STREQ(shell->TopScreen()->Name(), "dialog");
  // This call replaces the stored answer function, so the answer given next belongs to the second
  // notice and the first one's counter stays at 2.
  shell->Notice("Empty", "", nullptr);
  answer(true);  // an empty callback does nothing
  EXPECT_EQ(calls, 2);

  // A confirmation sounds as it opens and passes its labels and answer on.
  std::vector<bool> answers;
  shell->Confirm("Reset progress", "Clears closed tickets.", "Reset", "Cancel", [&](bool ok) { answers.push_back(ok); });
  // The list held nothing after the two notices, so this single Open comes from the confirmation.
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Open});
  EXPECT_EQ(labels, "Reset progress|Reset|Cancel");
  answer(false);
  EXPECT_EQ(answers, std::vector<bool>{false});
}

// A running self-test steps once a frame with the clamped frame time, before
// the screens update, until it has ended.
TEST_F(ShellStack, ARunningSelfTestStepsBeforeTheScreensUntilItEnds) {
  // Writes each step with its frame time into the screens' journal, so that steps and screen
  // updates can be compared in one sequence. It counts as ended after two steps.
  struct Hook : SelfTestHook {
    explicit Hook(std::vector<std::string>* journal) : journal(journal) {}
    void Step(Shell&, double seconds) override {
      journal->push_back("step " + std::to_string(seconds));
      ++steps;
    }
    bool Ended() const override { return steps >= 2; }
    bool Passed() const override { return true; }
    std::vector<std::string>* journal;
    int steps = 0;
  };
  shell->SetScreen(Make("base", {.journalUpdates = true}));
  shell->Update(0.016);
  shell->StartSelfTest(std::make_unique<Hook>(&journal));
  journal.clear();
  // Three frames of 0.5 seconds are clamped to 0.1 each, which std::to_string prints as 0.100000.
  // The third frame has only the base update, because the hook had ended by then.
  for (int i = 0; i < 3; ++i) shell->Update(0.5);
  EXPECT_EQ(journal, (std::vector<std::string>{"step 0.100000", "base update", "step 0.100000", "base update",
                                               "base update"}));
}

TEST_F(ShellStack, TheMenusOpenWithTheOpenSound) {
  std::vector<InterfaceSound> sounds;
  Stage(*shell).soundProbe() = [&](InterfaceSound sound) { sounds.push_back(sound); };
  shell->OpenCredits();
  shell->OpenOptions();
  shell->OpenPause();
  // Three copies of Open, so each menu must sound exactly once; a missing or a doubled sound
  // changes the length.
  EXPECT_EQ(sounds, std::vector<InterfaceSound>(3, InterfaceSound::Open));
}

TEST(ShellStackBench, OpenBenchRecordsTheTicketAndQueuesTheBench) {
  std::vector<std::string> journal;
  ShellParts parts = RecordingParts(&journal);
  // Puts the ticket id into the screen's name, so the name check at the end shows that the id
  // reached the factory.
  parts.makeBench = [&](Shell& shell, std::string_view id) {
    return std::make_unique<RecordingScreen>(&shell, &journal, "bench " + std::string(id));
  };
  auto shell = std::make_shared<Shell>(nullptr, RunKind::Automation, parts);
  shell->OpenBench("1-02-loopback");
  // The progress is written at once, while the screen itself is only queued until the next update.
  EXPECT_EQ(shell->progress().current, "1-02-loopback");
  EXPECT_TRUE(shell->SwitchPending());
  shell->Update(0.016);
  EXPECT_STREQ(shell->BaseScreen()->Name(), "bench 1-02-loopback");
}

TEST(ShellPaint, AHeadlessWindowShowsTheScreenColourAndPaintsBaseThenOverlays) {
  // Declared before the journal and the Shell, so it is destroyed after them; the Shell holds a
  // plain pointer to it.
  vx::ui::Window window;
  ASSERT_TRUE(window.Create(L"paint", 320, 240, {.toolPopup = true}));
  std::vector<std::string> journal;
  auto shell = std::make_shared<Shell>(&window, RunKind::Automation, RecordingParts(&journal));
  shell->PushScreen(std::make_unique<RecordingScreen>(shell.get(), &journal, "pause"));
  window.SetContent(shell);
  journal.clear();
  vx::ui::FrameCapture capture;
  ASSERT_TRUE(window.Paint(nullptr, &capture));
  ASSERT_TRUE(capture.valid);
  // A screen's two paint calls come together, and the base finishes both before the overlay
  // starts, so the overlay lies on top of everything the base draws.
  EXPECT_EQ(journal, (std::vector<std::string>{"splash paint", "splash paint above", "pause paint",
                                               "pause paint above"}));
  EXPECT_GT(shell->mainScale(), 0.0f);
  // The classic VGA screen colour fills the window where no screen drew.
  const std::uint8_t* corner = &capture.pixels[0];
  EXPECT_EQ(corner[0], 0xAA);  // blue
  EXPECT_EQ(corner[1], 0x00);
  EXPECT_EQ(corner[2], 0x00);
  // Makes the window let go of the Shell while the journal still exists. The journal is destroyed
  // before the window, and the screens write to it as they are destroyed.
  window.SetContent(nullptr);
}

// Damage-tracked frames of a screen that changes only on input: once a frame
// has shown its picture unchanged, the next ones leave its cells alone, until
// the window takes a message. A screen that may change any frame paints each.
TEST(ShellPaint, AnOverlayThatClearsTheStatusHintHidesTheBaseScreensHint) {
  vx::ui::Window window;
  ASSERT_TRUE(window.Create(L"paint", 320, 240, {.toolPopup = true}));
  std::vector<std::string> journal;
  auto shell = std::make_shared<Shell>(&window, RunKind::Automation, RecordingParts(&journal));
  shell->SetScreen(std::make_unique<RecordingScreen>(shell.get(), &journal, "bench",
                                                     ScreenScript{.statusHint = "Breakpoint on or off."}));
  // Makes "bench" the base before the first paint; until then the splash would be painted.
  shell->Update(0.016);
  window.SetContent(shell);
  vx::ui::FrameCapture capture;
  ASSERT_TRUE(window.Paint(nullptr, &capture));
  EXPECT_EQ(shell->mainGrid().statusHint, "Breakpoint on or off.");
  shell->PushScreen(std::make_unique<RecordingScreen>(shell.get(), &journal, "pause"));
  ASSERT_TRUE(window.Paint(nullptr, &capture));
  // The overlay's script has no hint, and this empty text replaces the base's one in the grid;
  // otherwise the help for the screen underneath would show through.
  EXPECT_EQ(shell->mainGrid().statusHint, "");
  window.SetContent(nullptr);
}

TEST(ShellPaint, AnUnchangedScreenIsNotPaintedAgainUntilInputComes) {
  // Pairs the time until a screen's next change with the journal entries of the third frame.
  // Infinity means that it waits for input, so nothing is written; 0.0 means that it may change at
  // any moment, so "paint" and "paint above" give 2.
  struct Case {
    double nextChangeIn;
    std::size_t paintsOfThirdFrame;
  };
  for (const Case& c : {Case{std::numeric_limits<double>::infinity(), 0}, Case{0.0, 2}}) {
    vx::ui::Window window;
    ASSERT_TRUE(window.Create(L"paint", 320, 240, {.toolPopup = true}));
    window.SetDamageTracking(true);
    std::vector<std::string> journal;
    ShellParts parts = RecordingParts(&journal);
    // The splash is entered by the constructor, so its script has to be supplied through the
    // factory and not with a later SetScreen.
    parts.makeSplash = [&journal, &c](Shell& shell) {
      return std::make_unique<RecordingScreen>(&shell, &journal, "splash",
                                               ScreenScript{.nextChangeIn = c.nextChangeIn});
    };
    auto shell = std::make_shared<Shell>(&window, RunKind::Automation, parts);
    window.SetContent(shell);
    ASSERT_TRUE(window.Paint(nullptr, nullptr));
    // The second paint is needed: it draws the screen again and finds it equal to the first, and
    // only then can the third one leave the cells alone.
    ASSERT_TRUE(window.Paint(nullptr, nullptr));
    EXPECT_EQ(window.LastFrameChange(), vx::ui::FrameChange::None);
    journal.clear();
    ASSERT_TRUE(window.Paint(nullptr, nullptr));
    EXPECT_EQ(journal.size(), c.paintsOfThirdFrame) << "next change in " << c.nextChangeIn;
    // Holds for both cases: a screen that was painted again with the same picture also counts as
    // no change.
    EXPECT_EQ(window.LastFrameChange(), vx::ui::FrameChange::None);
    // Pointer motion may change what a screen shows: the cells are written again.
    win32::SendMessageW(window.NativeHandle(), win32::WM_MOUSEMOVE, 0, 0x00050005);
    journal.clear();
    ASSERT_TRUE(window.Paint(nullptr, nullptr));
    EXPECT_EQ(journal, (std::vector<std::string>{"splash paint", "splash paint above"}));
    window.SetContent(nullptr);
  }
}

// A saved setting repaints the screens though no input came.
TEST(ShellPaint, ASavedSettingPaintsTheScreensAgain) {
  vx::ui::Window window;
  ASSERT_TRUE(window.Create(L"paint", 320, 240, {.toolPopup = true}));
  window.SetDamageTracking(true);
  std::vector<std::string> journal;
  auto shell = std::make_shared<Shell>(&window, RunKind::Automation, RecordingParts(&journal));
  window.SetContent(shell);
  ASSERT_TRUE(window.Paint(nullptr, nullptr));
  ASSERT_TRUE(window.Paint(nullptr, nullptr));
  journal.clear();
  // Flips the value so that it differs from the stored one whatever that was.
  shell->ChangeSettings([](Settings& settings) { settings.crt = !settings.crt; });
  ASSERT_TRUE(window.Paint(nullptr, nullptr));
  EXPECT_EQ(journal, (std::vector<std::string>{"splash paint", "splash paint above"}));
  window.SetContent(nullptr);
}

// Leaving fullscreen gives the player a maximized window, not the small
// rectangle it had before.
TEST(ShellWindow, LeavingFullscreenMaximizesTheWindow) {
  vx::ui::Window window;
  // An ordinary window and not a tool popup, since this test maximizes it.
  ASSERT_TRUE(window.Create(L"fullscreen", 320, 240, {}));
  window.RestorePlacement({.x = 100, .y = 80, .width = 640, .height = 480});
  // Makes sure that the window starts unmaximized, or the final check would pass without any help
  // from SetFullscreen.
  ASSERT_FALSE(window.GetPlacement().maximized);
  std::vector<std::string> journal;
  auto shell = std::make_shared<Shell>(&window, RunKind::Automation, RecordingParts(&journal));
  shell->SetFullscreen(true);
  EXPECT_TRUE(window.IsFullscreen());
  shell->SetFullscreen(false);
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_TRUE(window.GetPlacement().maximized);
  // The setting follows the window, so the two do not disagree after the change.
  EXPECT_FALSE(shell->settings().fullscreen);
}

// In a player's run a frame that would keep the cells of an unchanged frame
// is not painted at all; a message makes the next one paint.
class IdleFrames : public UserFolderTest {
 protected:
  IdleFrames() : UserFolderTest("vesk-idle-") {}
};

TEST_F(IdleFrames, AFrameThatWouldKeepTheCellsOfAnUnchangedFrameIsNotPainted) {
  // The bit of DirtyFlags that asks for a paint. It is tested as a mask because other bits may be
  // set at the same time.
  constexpr std::uint32_t kPaint = 4;
  vx::ui::Window window;
  ASSERT_TRUE(window.Create(L"idle", 320, 240, {.toolPopup = true}));
  window.SetDamageTracking(true);
  std::vector<std::string> journal;
  auto shell = std::make_shared<Shell>(&window, RunKind::Interactive, RecordingParts(&journal));
  testing::Stage(*shell).settings().motion = false;  // no caret edges
  window.SetContent(shell);
  // The first frame is drawn whole; the second writes the cells again and
  // finds them unchanged.
  for (int frame = 0; frame < 2; ++frame) {
    // Update decides whether the frame needs a paint and sets the flag; Paint then uses it up.
    // Calling them in this order is what lets the flag be read in between.
    shell->Update(0.01);
    EXPECT_NE(shell->DirtyFlags() & kPaint, 0u) << "frame " << frame;
    ASSERT_TRUE(window.Paint(nullptr, nullptr));
  }
  ASSERT_EQ(window.LastFrameChange(), vx::ui::FrameChange::None);
  shell->Update(0.01);
  EXPECT_EQ(shell->DirtyFlags() & kPaint, 0u) << "an idle frame asks for no paint";
  win32::SendMessageW(window.NativeHandle(), win32::WM_MOUSEMOVE, 0, 0x00050005);
  shell->Update(0.01);
  EXPECT_NE(shell->DirtyFlags() & kPaint, 0u) << "after a message the frame paints";
  // Once the frames are idle again, a toast asks for its paint at once.
  for (int frame = 0; frame < 4 && (shell->DirtyFlags() & kPaint) != 0; ++frame) {
    // The message may take more than one frame to settle, so this paints until an update asks for
    // nothing. The limit of 4 keeps a Shell that never becomes idle from looping forever; the
    // assertion below then fails.
    ASSERT_TRUE(window.Paint(nullptr, nullptr));
    shell->Update(0.01);
  }
  ASSERT_EQ(shell->DirtyFlags() & kPaint, 0u);
  // No update runs before the check, so the flag must come from Toast itself and not from the next
  // frame.
  shell->Toast("Saved", ToastKind::Notice);
  EXPECT_NE(shell->DirtyFlags() & kPaint, 0u) << "a toast asks for a paint";
  window.SetContent(nullptr);
}

// Fitting at a window's DPI scale: the main grid at the text size, the boot
// grid at normal text, the boot-grid size in boot-grid units, the look
// applied again for the fitted grid, and the toolkit UI scale on whole
// device pixels.
TEST(ShellScale, FittingFollowsTheWindowsDpiScale) {
  // The test mode and the UI scale belong to the toolkit and outlive this test, so both are saved
  // here and put back at its end.
  const bool test_mode = vx::ui::IsTestMode();
  const float ui_scale = vx::ui::UiScale();
  vx::ui::SetTestMode(true);
  vx::ui::Window window;
  ASSERT_TRUE(window.Create(L"fit", 640, 400, {.toolPopup = true}));
  std::vector<std::string> journal;
  ShellParts parts = RecordingParts(&journal);
  std::vector<std::array<std::int32_t, 4>> keyboard;
  parts.platformCanShowKeyboard = [] { return true; };
  // Records each request in place of a real on-screen keyboard, and returning true reports it as
  // shown.
  parts.platformShowKeyboard = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    keyboard.push_back({x, y, w, h});
    return true;
  };
  auto shell = std::make_shared<Shell>(&window, RunKind::Automation, parts);
  Stage(*shell).settings().text_size = TextSize::Large;
  window.SetContent(shell);
  // 1000 x 625 device pixels at a scale of 1.25 are 800 x 500 in toolkit units.
  ASSERT_TRUE(window.SetDpiEmulation(1000, 625, 1.25f));
  shell->FitGrids();
  // 0.8 x 1.25 = 1, so one toolkit unit covers exactly one device pixel.
  EXPECT_FLOAT_EQ(vx::ui::UiScale(), 0.8f);
  EXPECT_TRUE(shell->mainGrid().largeText);
  EXPECT_FALSE(shell->bootGrid().largeText);
  // A boot scale of 1 would make the two divisions below true without any conversion taking place.
  EXPECT_NE(shell->bootScale(), 1.0f);
  EXPECT_FLOAT_EQ(shell->bootGridWidth(), shell->Bounds().width / shell->bootScale());
  EXPECT_FLOAT_EQ(shell->bootGridHeight(), shell->Bounds().height / shell->bootScale());
  EXPECT_EQ(shell->appliedNineWide(), shell->mainGrid().nineWide);
  EXPECT_EQ(shell->appliedZoomed(), shell->mainGrid().fontPixelMultiple >= 1);
  // The editor's edges lie on whole device pixels.
  shell->SetScreen(std::make_unique<RecordingScreen>(shell.get(), &journal, "bench",
                                                     ScreenScript{.editorRect = {5, 7, 101, 41}}));
  shell->Update(0.016);
  const vx::Rect editor = shell->editor()->Bounds();
  for (const float edge : {editor.x, editor.y, editor.x + editor.width, editor.y + editor.height}) {
    // Turned into device pixels, each edge must be a whole number. The right and bottom edges are
    // checked as sums, because a whole position with a fractional size would still end between two
    // pixels.
    EXPECT_NEAR(edge * 1.25f, std::round(edge * 1.25f), 1e-3f) << edge;
  }
  // Its rectangle and font follow the grid's scale.
  const float s = shell->mainScale();
  // Moving an edge to a whole pixel may shift it by up to one device pixel, which is 1 / 1.25 =
  // 0.8 units here.
  EXPECT_NEAR(editor.x + editor.width, (5 + 101) * s, 1.0f / 1.25f);
  EXPECT_NEAR(editor.y + editor.height, (7 + 41) * s, 1.0f / 1.25f);
  EXPECT_FLOAT_EQ(shell->editor()->fontSize, PainterFontSize(shell->mainGrid()) * s);
  const vx::Rect dips = shell->BaseGridRectToDips({10, 20, 30, 40});
  // The position is scaled and then moved by the Shell's origin; the width and height are only
  // scaled.
  EXPECT_FLOAT_EQ(dips.x, 10 * s + shell->Bounds().x);
  EXPECT_FLOAT_EQ(dips.y, 20 * s + shell->Bounds().y);
  EXPECT_FLOAT_EQ(dips.width, 30 * s);
  EXPECT_FLOAT_EQ(dips.height, 40 * s);
  // The on-screen keyboard is asked for over the editor in device pixels.
  Stage(*shell).inputMode() = InputMode::Controller;
  // In controller mode, giving the editor the focus is what asks for the keyboard.
  shell->SetEditorFocus(true);
  const auto device = [](float dips) { return static_cast<std::int32_t>(dips * 1.25f); };
  // Comparing the whole list also shows that there was exactly one request: a second one would add
  // an entry.
  EXPECT_EQ(keyboard, (std::vector<std::array<std::int32_t, 4>>{
                          {device(editor.x), device(editor.y), device(editor.width), device(editor.height)}}));
  // A scale below 1 counts as it is (down to a half).
  ASSERT_TRUE(window.SetDpiEmulation(600, 375, 0.75f));
  shell->FitGrids();
  // 1 / 0.75 is about 1.33, which again gives one whole device pixel: 1.33 x 0.75 = 1.
  EXPECT_FLOAT_EQ(vx::ui::UiScale(), 1.0f / 0.75f);
  window.SetContent(nullptr);
  vx::ui::SetUiScale(ui_scale);
  vx::ui::SetTestMode(test_mode);
}

TEST(ShellScale, DpiAndWholePixelUiScale) {
  // Values below a half are raised to it, so 0.25 becomes 0.5, while 1.5 passes through unchanged.
  EXPECT_FLOAT_EQ(FittingDpiScale(0.25f), 0.5f);
  EXPECT_FLOAT_EQ(FittingDpiScale(1.5f), 1.5f);
  struct Case {
    float dpi;
    float ui;
  };
  // The result times the DPI scale is a whole number of device pixels: 0.8 x 1.25 = 1 and 3 / 2.6
  // x 2.6 = 3. This is not plain rounding to the nearest: 1.25 goes to one pixel, but 1.4 already
  // goes to two. At 0.5 the result is 2, so that a unit still covers one full pixel.
  for (const Case& c : {Case{1.0f, 1.0f}, Case{1.25f, 0.8f}, Case{1.4f, 2.0f / 1.4f}, Case{1.5f, 2.0f / 1.5f},
                        Case{2.0f, 1.0f}, Case{0.5f, 2.0f}, Case{2.6f, 3.0f / 2.6f}}) {
    EXPECT_FLOAT_EQ(WholePixelUiScale(c.dpi), c.ui) << "dpi " << c.dpi;
  }
}

}  // namespace
}  // namespace Vesk::testing
