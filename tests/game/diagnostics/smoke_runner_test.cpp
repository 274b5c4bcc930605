// The self-test's step machine on a non-interactive Shell with the embedded
// content and scripted screens (each named after what opened it, answering
// queries and describing its status from a shared table): the timing rule,
// the failure lines and result lines, the unlock-stage comparisons, the
// coach lines, the message wrap, the end of the run when the Bench is
// missing, and typing into the real shared editor in both modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/diagnostics/diagnostics.h"
#include "game/diagnostics/self_test.h"
#include "game/diagnostics/smoke_runner.h"
#include "game/screen/screen.h"
#include "game/shell/shell.h"
#include "game/shell/shell_parts.h"
#include "tests/game/diagnostics/diagnostics_fixture.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/editor_types.h"

namespace Vesk {
namespace {

using Strings = std::vector<std::string>;

// What every scripted screen answers: queries from `answers` (true when not
// listed), its key hints and its editor rectangle.
struct ScreenScript {
  std::map<std::string, bool, std::less<>> answers;
  Strings keys;
  vx::Rect editorRect{};
  Strings received;  // every automation text, in order, by any screen
};

class ScriptedScreen : public Screen {
 public:
  ScriptedScreen(Shell* shell, std::string name, std::shared_ptr<ScreenScript> script)
      : Screen(shell), name_(std::move(name)), script_(std::move(script)) {}
  void Paint(Painter&) override {}
  bool Automate(std::string_view text) override {
    script_->received.emplace_back(text);
    const auto it = script_->answers.find(text);
    return it == script_->answers.end() || it->second;
  }
  void DescribeStatus(StatusInfo& status) override {
    status.filled = true;
    for (const std::string& key : script_->keys) {
      KeyHint hint;
      hint.keyText = key;
      status.hints.push_back(hint);
    }
  }
  vx::Rect EditorRect() const override { return script_->editorRect; }
  const char* Name() const override { return name_.c_str(); }

 private:
  std::string name_;
  std::shared_ptr<ScreenScript> script_;
};

ShellParts ScriptedParts(const std::shared_ptr<ScreenScript>& script) {
  return testing::NamedParts(
      [script](Shell& shell, std::string name) -> std::unique_ptr<Screen> {
        return std::make_unique<ScriptedScreen>(&shell, std::move(name), script);
      },
      testing::IdInName::No);
}

Strings OutputLines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SmokeRunner : public ::testing::Test {
 protected:
  SmokeRunner()
      : script(std::make_shared<ScreenScript>()),
        shell(std::make_shared<Shell>(nullptr, RunKind::Automation, ScriptedParts(script))),
        run(StartSelfTest(*shell)) {
    run.step = 0;
  }
  ~SmokeRunner() override {
    std::error_code ignored;
    std::filesystem::remove_all(shell->userFolder(), ignored);
  }

  // Puts `name` on as the base screen (the switch completes at once).
  void Base(const char* name) {
    shell->SetScreen(std::make_unique<ScriptedScreen>(shell.get(), name, script));
    shell->Update(0.0);
  }
  void At(std::int32_t step, double timer = 0) {
    run.step = step;
    run.timer = timer;
  }
  // One frame of the runner; its output lines are kept.
  void Frame(double dt) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    RunSmokeTest(*shell, dt);
    const Strings o = OutputLines(::testing::internal::GetCapturedStdout());
    const Strings e = OutputLines(::testing::internal::GetCapturedStderr());
    out.insert(out.end(), o.begin(), o.end());
    err.insert(err.end(), e.begin(), e.end());
  }
  bool Received(const std::string& text) const {
    return std::find(script->received.begin(), script->received.end(), text) != script->received.end();
  }

  std::shared_ptr<ScreenScript> script;
  std::shared_ptr<Shell> shell;
  SelfTestRunner& run;
  Strings out;
  Strings err;
};

TEST_F(SmokeRunner, AStepIdlesUntilItsWaitThenRunsOneStepPerFrame) {
  Base("bench");
  At(6);  // waits 0.5 s, then sends "run"
  Frame(0.49);
  EXPECT_EQ(run.step, 6);
  EXPECT_FALSE(Received("run"));
  Frame(0.01);
  EXPECT_EQ(run.step, 7);
  EXPECT_EQ(run.timer, 0);
  EXPECT_TRUE(Received("run"));
  // A long frame still runs only step 7, whose wait it covers.
  Frame(5.0);
  EXPECT_EQ(run.step, 8);
  EXPECT_EQ(err, Strings{});
}

// The wait of every step of the script, in seconds (0: runs in the first
// frame in which it is current).
TEST(SmokeStepWaits, EachStepWaitsItsOwnTime) {
  struct Row {
    std::int32_t first;
    std::int32_t last;
    double wait;
  };
  static constexpr Row kWaits[] = {
      {0, 0, 0},     {1, 1, 5.4},   {2, 2, 0.6},   {3, 3, 0.7},   {4, 4, 2.0},   {5, 5, 2.6},
      {6, 6, 0.5},   {7, 7, 0.4},   {8, 8, 0.5},   {9, 9, 0.4},   {10, 12, 0.5}, {13, 13, 0.4},
      {14, 15, 0.6}, {16, 16, 0.5}, {17, 17, 0.4}, {18, 28, 0.6}, {40, 40, 0.6}, {41, 41, 0.7},
      {42, 42, 2.6}, {43, 43, 0.6}, {46, 46, 0},   {47, 47, 0.7}, {48, 49, 0},   {50, 50, 0.5},
      {60, 60, 0},   {61, 61, 0.7}, {62, 65, 0.4}, {66, 66, 0.6},
  };
  for (const Row& row : kWaits) {
    for (std::int32_t step = row.first; step <= row.last; ++step) {
      EXPECT_DOUBLE_EQ(smoke::StepWait(step), row.wait) << "step " << step;
    }
  }
}

TEST_F(SmokeRunner, StepsThatDoNotExistDoNothing) {
  for (const std::int32_t step : {29, 39, 51, 59, 67}) {
    At(step);
    Frame(10.0);
    EXPECT_EQ(run.step, step);
  }
  EXPECT_EQ(out, Strings{});
  EXPECT_EQ(err, Strings{});
}

TEST_F(SmokeRunner, AWrongScreenFailsAndEveryLaterResultSaysFailed) {
  Base("board");
  At(18, 0.6);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 18: expected title, found board"});
  EXPECT_EQ(out, Strings{"smoke: screens FAILED"});
  EXPECT_FALSE(run.verdict);
  EXPECT_EQ(run.step, 19);
  // The verdict is never set again: a later phase line reads FAILED too.
  testing::Stage(*shell).campaign().tickets.resize(1);
  At(49);
  run.caseIndex = 1;
  Frame(0.0);
  EXPECT_EQ(out.back(), "smoke: tick limit FAILED: 1 tickets");
  EXPECT_EQ(run.step, -1) << "without vi keys the run ends after the tick limit";
}

TEST_F(SmokeRunner, StageZeroChecksTheStatusKeysAndRemembersTheEditor) {
  Base("bench");
  script->answers["check:wide"] = false;
  script->keys = {"F5", "F8", "F10"};
  script->editorRect = {2, 3, 70, 20};
  SetClosedTickets(*shell, 0);
  testing::Stage(*shell).settings().open_all = false;
  testing::Stage(*shell).settings().text_size = TextSize::Large;
  At(21, 0.6);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 21: stage 0 status keys: F5 F8 F10"});
  EXPECT_EQ(out, Strings{"smoke: unlock stages at Large text on the 80 column bench"});
  EXPECT_EQ(run.stageRect.width, 70);
  EXPECT_EQ(run.step, 22);
  EXPECT_EQ(shell->UnlockStage(), 1) << "step 21 sets up the row of step 22";
}

// Each unlock-stage step sets up the next row of the stage table: closed
// tickets, open all and text size, and so the unlock stage; step 28 puts
// the progress back to nothing closed, Large text, and goes on to step 40.
TEST_F(SmokeRunner, EachStageStepSetsUpTheNextRow) {
  struct Row {
    std::int32_t step;
    std::int32_t closed;
    bool openAll;
    bool large;
    std::int32_t stage;
  };
  static constexpr Row kRows[] = {
      {22, 1, false, true, 1}, {23, 2, false, true, 2},  {24, 3, false, true, 3},  {25, 0, true, true, 3},
      {26, 0, false, false, 0}, {27, 1, false, false, 1}, {28, 2, false, false, 2}, {40, 0, false, true, 0},
  };
  Base("bench");
  SetClosedTickets(*shell, 0);
  testing::Stage(*shell).settings().open_all = false;
  testing::Stage(*shell).settings().text_size = TextSize::Large;
  At(21, 0.6);
  for (const Row& row : kRows) {
    Frame(0.6);
    ASSERT_EQ(run.step, row.step);
    std::int32_t closed = 0;
    for (const auto& [id, entry] : shell->progress().tickets) closed += entry.solved ? 1 : 0;
    EXPECT_EQ(closed, row.closed) << "step " << row.step;
    EXPECT_EQ(shell->settings().open_all, row.openAll) << "step " << row.step;
    EXPECT_EQ(shell->settings().text_size == TextSize::Large, row.large) << "step " << row.step;
    EXPECT_EQ(shell->UnlockStage(), row.stage) << "step " << row.step;
  }
  for (const std::string& line : err) EXPECT_EQ(line.find("unlock stage "), std::string::npos) << line;
}

TEST_F(SmokeRunner, AnEightyColumnEditorThatMovesFailsWithBothRectangles) {
  Base("bench");
  script->answers["check:wide"] = false;
  script->keys = {"F1", "F2", "F5", "F6", "F8", "Alt+\u2190\u2192"};
  run.stageRect = {2, 3, 70, 20};
  script->editorRect = {2, 4, 70, 20};
  SetClosedTickets(*shell, 1);
  At(22, 0.6);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 22: the editor moved at stage 1: 2.000000,4.000000 70.000000 by 20.000000, "
                         "was 2.000000,3.000000 70.000000 by 20.000000"});
}

TEST_F(SmokeRunner, AWideLayoutMustNarrowTheEditorAboveStageZero) {
  Base("bench");
  script->keys = {"F1", "F5", "F6", "F8", "Alt+\u2190\u2192"};
  run.stageRect = {2, 3, 70, 20};
  script->editorRect = {2, 3, 70, 20};  // as wide as at stage 0
  SetClosedTickets(*shell, 1);
  At(22, 0.6);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 22: the editor moved at stage 1: 2.000000,3.000000 70.000000 by 20.000000, "
                         "was 2.000000,3.000000 70.000000 by 20.000000"});
}

TEST_F(SmokeRunner, TheStageTableFollowsViKeysAndTheLayout) {
  const std::string arrows = "Alt+\u2190\u2192";
  EXPECT_EQ(ExpectedStatusKeys(ViSetting::Off, 0, BenchLayout::Wide), "F5 F8");
  EXPECT_EQ(ExpectedStatusKeys(ViSetting::Off, 1, BenchLayout::Column80), "F1 F2 F5 F6 F8 " + arrows);
  EXPECT_EQ(ExpectedStatusKeys(ViSetting::Off, 3, BenchLayout::Column80), "F1 F2 F5 F6 F8 " + arrows + "\u2191\u2193");
  EXPECT_EQ(ExpectedStatusKeys(ViSetting::Off, 2, BenchLayout::Wide), "F1 F5 F6 F8 F10 " + arrows + " Alt+\u2191\u2193");
  EXPECT_EQ(ExpectedStatusKeys(ViSetting::On, 0, BenchLayout::Column80), "F5 F8 F10");
  EXPECT_EQ(ExpectedStatusKeys(ViSetting::On, 3, BenchLayout::Column80), "F1 F2 F5 F6 F8 F10");
  EXPECT_EQ(ExpectedStatusKeys(ViSetting::On, 1, BenchLayout::Wide), "F1 F5 F6 F8 F10 " + arrows);
}

TEST(SmokeCoachLines, OnlyShortCommentsPass) {
  struct Case {
    std::string line;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"; " + std::string(34, 'x'), true},   // 36 cells
      {"; " + std::string(35, 'x'), false},  // 37 cells
      {"x " + std::string(34, 'x'), false},  // no "; "
      {";" + std::string(35, 'x'), false},   // ";" without its space
      {";", false},
      {"; F5 runs the program on test 1.", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShortCoachLine(c.line), c.ok) << c.line;
}

TEST_F(SmokeRunner, ALongCoachLineIsReportedWithItsTicket) {
  Base("bench");
  testing::Stage(*shell).coaching().clear();
  testing::Stage(*shell).coaching()["1-01-carrier-check"].lines = {"; short", "; " + std::string(35, 'x')};
  At(43, 0.6);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 43: coach line for 1-01-carrier-check is not a short comment: ; " +
                         std::string(35, 'x')});
  EXPECT_EQ(run.step, 44);
}

TEST_F(SmokeRunner, CoachStepsNameTheMarkAndTheCommand) {
  Base("bench");
  script->answers["check:coach:register"] = false;
  At(45, 0.7);
  run.caseIndex = 0;  // "1-02-loopback"
  SetClosedTickets(*shell, 1);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 45: 1-02-loopback: the coach does not show register after coach:first"});
  EXPECT_EQ(run.caseIndex, 1u);
  EXPECT_EQ(run.step, 44);
  EXPECT_TRUE(shell->progress().IsSolved("1-02-loopback")) << "the case closes its ticket in memory";
}

TEST_F(SmokeRunner, TheCoachPhaseEndsAfterTheSixthCaseAndKeepsTheTimer) {
  At(44, 0.25);
  run.caseIndex = 6;
  Frame(0.0);
  EXPECT_EQ(out, Strings{"smoke: coach ok"});
  EXPECT_EQ(run.step, 46);
  EXPECT_EQ(run.caseIndex, 0u);
  EXPECT_EQ(run.timer, 0.25);
}

TEST_F(SmokeRunner, LaneFailuresThenMessageWrapThenTickLimitKeepTheTimer) {
  tb::Mission only = shell->campaign().tickets.front();
  only.machine.timer = true;
  only.machine.host = true;
  only.ticket = {"One paragraph of the ticket."};
  testing::Stage(*shell).campaign().tickets = {only};
  At(46, 0.3);
  run.caseIndex = 1;  // past the one eight-lane ticket
  Frame(0.0);
  EXPECT_EQ(run.step, 48);
  EXPECT_EQ(run.timer, 0.3);
  EXPECT_EQ(run.caseIndex, 1u) << "step 48 clears it";
  Frame(0.0);
  EXPECT_EQ(run.step, 49);
  EXPECT_EQ(run.timer, 0.3);
  EXPECT_EQ(run.caseIndex, 0u);
  EXPECT_EQ(err, Strings{});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "smoke: eight-lane failures ok: 1 tickets");
  // Six sample messages and one paragraph, 89 widths each.
  EXPECT_EQ(out[1].rfind("smoke: message wrap ok: 623 layouts, ", 0), 0u) << out[1];
}

TEST_F(SmokeRunner, NoEightLaneTicketFails) {
  for (auto& ticket : testing::Stage(*shell).campaign().tickets) ticket.machine.timer = false;
  At(46);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 46: no ticket has all eight lanes"});
  EXPECT_EQ(out, Strings{"smoke: eight-lane failures FAILED: 0 tickets"});
  EXPECT_EQ(run.step, 48);
}

TEST_F(SmokeRunner, AScreenOtherThanTheBenchEndsALoopingPhase) {
  Base("title");
  At(47, 0.7);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 47: expected bench, found title"});
  EXPECT_EQ(run.step, -1);
  EXPECT_FALSE(run.verdict);
}

TEST_F(SmokeRunner, ALaneTicketWhoseFailureDoesNotFitNamesIt) {
  Base("bench");
  script->answers["check:fail-fits"] = false;
  std::string first;
  for (const auto& ticket : shell->campaign().tickets) {
    if (ticket.machine.timer && ticket.machine.host) {
      first = ticket.id;
      break;
    }
  }
  ASSERT_FALSE(first.empty());
  At(47, 0.7);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 47: " + first + ": the longest failure does not fit its rows or end on an ellipsis"});
  EXPECT_EQ(run.step, 46);
  EXPECT_EQ(run.caseIndex, 1u);
}

TEST_F(SmokeRunner, TheBenchStepTypesFirmwareAndVerifiesAFailingProgram) {
  Base("bench");
  At(3, 0.7);
  Frame(0.0);
  EXPECT_EQ(run.step, 4);
  const Strings expected = {"text:", "check:error", "text:", "check:ok", "run", "text:rx a\nadd a, 1\ntx a\n", "verify"};
  EXPECT_EQ(script->received, expected);
  // The scripted screen does not empty the editor on "text:", so both typed
  // programs stay, in order.
  EXPECT_EQ(shell->editor()->Text(), L"rx a\nfrob a\nrx a\ntx a\n");
}

TEST_F(SmokeRunner, TheFirstPhaseEndsWithItsResultLine) {
  Base("title");
  At(18, 0.6);
  Frame(0.0);
  EXPECT_EQ(out, Strings{"smoke: screens ok"});
  EXPECT_FALSE(shell->settings().open_all);
  EXPECT_EQ(shell->UnlockStage(), 0);
}

// The shared editor with a completion provider that always offers a word, so
// that typing opens the popup as the Bench's does.
class TypeFirmwareTest : public SmokeRunner {
 protected:
  TypeFirmwareTest() {
    editor().SetCompletionProvider([](std::wstring_view) {
      vx::ui::CompletionItem item;
      item.label = L"txrx";
      return std::vector<vx::ui::CompletionItem>{item};
    });
  }
  vx::ui::CodeEditor& editor() { return *shell->editor(); }
};

// "halt" and "ab" are words long enough to open the popup: the line feed
// after "halt" and the end of the text must close it, not accept "txrx".
TEST_F(TypeFirmwareTest, PlainModeTypesLinesAndLeavesNoPopup) {
  editor().SetViMode(false);
  TypeFirmware(*shell, "rx a\nhalt\ntx ab");
  EXPECT_EQ(editor().Text(), L"rx a\nhalt\ntx ab");
  EXPECT_EQ(editor().completionOpen, 0);
  EXPECT_EQ(editor().viEnabled, 0);
}

// From Normal the typing enters Insert; from Insert it types at once.
TEST_F(TypeFirmwareTest, ViModeEntersInsertAndReturnsToNormal) {
  for (const bool startInInsert : {false, true}) {
    editor().SetViMode(true);
    editor().SetText(L"", vx::ui::TextNotify::kSilent);
    if (startInInsert) {
      vx::ui::KeyEvent i;
      i.character = L'i';
      editor().OnChar(i);
    }
    ASSERT_EQ(editor().viState.mode == static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Insert), startInInsert);
    TypeFirmware(*shell, "rx a\ntx ab");
    EXPECT_EQ(editor().Text(), L"rx a\ntx ab") << "from Insert: " << startInInsert;
    EXPECT_EQ(editor().completionOpen, 0);
    EXPECT_EQ(editor().viState.mode, static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Normal));
  }
}

}  // namespace
}  // namespace Vesk
