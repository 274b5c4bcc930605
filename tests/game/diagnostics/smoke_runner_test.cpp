// The self-test's step machine on a non-interactive Shell with the embedded
// content and scripted screens (each named after what opened it, answering
// queries and describing its status from a shared table): the timing rule,
// the failure lines and result lines, the unlock-stage comparisons, the
// coach lines, the message wrap, the end of the run when the Bench is
// missing, and typing into the real shared editor in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/diagnostics/coach_checks.h"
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
  Strings received;                  // every automation text, in order, by any screen
  std::vector<std::uint32_t> pressed;  // every key a screen was given, in order
  Strings opened;                    // every screen the Shell made: "bench:" and the id, "title", ...
  std::int32_t keyboardShown = 0;    // on-screen keyboard requests (the editor took the focus)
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
  bool OnKey(const vx::ui::KeyEvent& event) override {
    script_->pressed.push_back(event.virtual_key);
    return true;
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

// The screens are named without the id they were opened at; `opened` keeps it.
ShellParts ScriptedParts(const std::shared_ptr<ScreenScript>& script) {
  ShellParts parts = testing::NamedParts(
      [script](Shell& shell, std::string name) -> std::unique_ptr<Screen> {
        script->opened.push_back(name);
        return std::make_unique<ScriptedScreen>(&shell, name.substr(0, name.find(':')), script);
      },
      testing::IdInName::Yes);
  parts.platformCanShowKeyboard = [] { return true; };
  parts.platformShowKeyboard = [script](std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    ++script->keyboardShown;
    return true;
  };
  return parts;
}

Strings OutputLines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The process's character classes while it lives, the earlier ones after.
class CharacterClasses {
 public:
  explicit CharacterClasses(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    EXPECT_NE(std::setlocale(LC_CTYPE, name), nullptr) << name;
  }
  ~CharacterClasses() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  CharacterClasses(const CharacterClasses&) = delete;
  CharacterClasses& operator=(const CharacterClasses&) = delete;

 private:
  std::string saved_;
};

class SmokeRunner : public ::testing::Test {
 public:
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
  // `name` alone on the stack, with nothing recorded yet; the Shell's own
  // update runs no step meanwhile.
  void Only(const char* name) {
    const std::int32_t step = run.step;
    run.step = -1;
    for (const auto& overlay : shell->Overlays()) overlay->done = true;
    Base(name);
    run.step = step;
    script->received.clear();
    script->pressed.clear();
    script->opened.clear();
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
  // The shared editor shown and sized as the Bench places it: one character
  // per cell, one line per row.
  void PlaceEditor() {
    vx::ui::CodeEditor& editor = *shell->editor();
    editor.SetVisible(true);
    editor.fontSize = PainterFontSize(shell->mainGrid()) * shell->mainScale();
    editor.lineHeight = shell->mainScale() * shell->mainGrid().cellHeight;
  }
  // Runs `step` once, at the end of its wait, with the pointer as the last
  // input; gives its failure texts.
  // `next` is the step it must go on to (by default the one after it).
  Strings RunStep(std::int32_t step, const char* on, std::optional<std::int32_t> next = std::nullopt) {
    testing::Stage(*shell).inputMode() = InputMode::Mouse;
    err.clear();
    At(step, smoke::StepWait(step));
    Frame(0.0);
    EXPECT_EQ(run.step, next.value_or(step + 1)) << "step " << step << " on " << on;
    Strings failures;
    const std::string prefix = "smoke: step " + std::to_string(step) + ": ";
    for (const std::string& line : err) {
      failures.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
    }
    return failures;
  }
  bool Received(const std::string& text) const {
    return std::find(script->received.begin(), script->received.end(), text) != script->received.end();
  }

  // The game's own, as its entry sets them.
  CharacterClasses classes{"C.UTF-8"};
  std::shared_ptr<ScreenScript> script;
  std::shared_ptr<Shell> shell;
  SelfTestRunner& run;
  Strings out;
  Strings err;
};

// A step run on a staged Shell and the failure texts it must give.
struct CheckRow {
  std::int32_t step;
  const char* on;
  std::function<void(SmokeRunner&)> setup;
  Strings failures;
};

// Staging for a CheckRow: the screens answer `query` with false.
std::function<void(SmokeRunner&)> Refused(const char* query) {
  return [query](SmokeRunner& t) { t.script->answers[query] = false; };
}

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
// the progress back to nothing closed, Large text and automatic coaching,
// and goes on to step 40.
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
  testing::Stage(*shell).settings().coaching = Coaching::Off;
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
  EXPECT_EQ(run.timer, 0) << "the jump to step 40 starts its wait afresh";
  EXPECT_EQ(shell->settings().coaching, Coaching::Automatic);
  // The scripted Bench shows no status keys, so the phase failed.
  EXPECT_EQ(out.back(), "smoke: unlock FAILED");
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

// The editor's rectangles across the stages: stage 0 sets the reference and
// forgets an older wide one, the first wide stage above 0 sets the wide
// width, later wide stages keep to it, 80-column stages to the stage-0 one.
TEST_F(SmokeRunner, LaterStagesKeepTheEditorOfTheFirstVisits) {
  struct Visit {
    bool wide;
    Strings keys;
    vx::Rect editor;
    Strings failures;
  };
  const std::string lr = "Alt+\u2190\u2192";
  const std::string ud = "Alt+\u2191\u2193";
  const std::vector<Visit> visits = {
      {true, {"F5", "F8"}, {2, 3, 70, 20}, {}},
      {true, {"F1", "F5", "F6", "F8", lr}, {2, 3, 60, 20}, {}},
      {true, {"F1", "F5", "F6", "F8", "F10", lr, ud}, {2, 3, 55, 20},
       {"the editor moved at stage 2: 2.000000,3.000000 55.000000 by 20.000000, "
        "was 2.000000,3.000000 60.000000 by 20.000000"}},
      {false, {"F1", "F2", "F5", "F6", "F8", lr + "\u2191\u2193"}, {2, 3, 70, 20}, {}},
      {false, {"F1", "F2", "F5", "F6", "F8", lr + "\u2191\u2193"}, {2, 4, 70, 20},
       {"the editor moved at stage 3: 2.000000,4.000000 70.000000 by 20.000000, "
        "was 2.000000,3.000000 70.000000 by 20.000000"}},
  };
  Base("bench");
  SetClosedTickets(*shell, 0);
  testing::Stage(*shell).settings().open_all = false;
  testing::Stage(*shell).settings().text_size = TextSize::Large;
  run.wideRect = {2, 3, 40, 20};  // left by an earlier stage-0 visit
  std::int32_t step = 21;
  for (const Visit& visit : visits) {
    script->answers["check:wide"] = visit.wide;
    script->keys = visit.keys;
    script->editorRect = visit.editor;
    EXPECT_EQ(RunStep(step, "bench"), visit.failures) << "step " << step;
    ++step;
  }
  EXPECT_EQ(out, Strings{"smoke: unlock stages at Large text on the wide bench"}) << "only stage 0 prints";
}

// The checks of one unlock stage (step 22: one ticket closed, stage 1, an
// 80-column Bench whose editor stays where stage 0 had it).
TEST_F(SmokeRunner, StageChecksNameWhatTheyFound) {
  const std::vector<CheckRow> rows = {
      {22, "bench", [](SmokeRunner&) {}, {}},
      {22, "bench", [](SmokeRunner& t) { SetClosedTickets(*t.shell, 0); }, {"unlock stage 0, expected 1"}},
      {22, "bench", Refused("check:unlock"), {"the bench's controls or keys do not match stage 1"}},
      {22, "bench", Refused("check:status-full"), {"the status does not fit its rows at stage 1"}},
      // Off the Bench only the stage is compared: no status keys are asked for.
      {22, "title", [](SmokeRunner& t) { t.script->keys.clear(); }, {"expected bench, found title"}},
  };
  for (const CheckRow& row : rows) {
    Only(row.on);
    script->answers = {{"check:wide", false}};
    script->keys = {"F1", "F2", "F5", "F6", "F8", "Alt+\u2190\u2192"};
    script->editorRect = run.stageRect = {2, 3, 70, 20};
    SetClosedTickets(*shell, 1);
    testing::Stage(*shell).settings().open_all = false;
    row.setup(*this);
    EXPECT_EQ(RunStep(row.step, row.on), row.failures) << "on " << row.on;
  }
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

TEST(SmokeGhostContrast, TheGhostIsReadableButDimmerThanComments) {
  struct Case {
    double ghost;
    double comment;
    bool holds;
  };
  static constexpr Case kCases[] = {
      {1.5, 10.0, true}, {1.49, 10.0, false}, {4.4, 5.0, true}, {4.5, 5.0, false}, {5.0, 5.0, false},
  };
  for (const Case& c : kCases) EXPECT_EQ(GhostContrastHolds(c.ghost, c.comment), c.holds) << c.ghost << " " << c.comment;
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

// The coached first ticket: what step 41 sends the Bench, in order.
TEST_F(SmokeRunner, TheCoachedTicketWalksItsScriptAndVerifies) {
  Only("bench");
  EXPECT_EQ(RunStep(41, "bench"), Strings{});
  const Strings expected = {
      "check:coach-lines", "check:coach:ghost", "check:coach-caret", "check:readable", "check:coach-ghost",
      "coach:byte", "check:coach:byte1", "check:coach-next-line", "check:coach-focus",
      "coach:run", "check:coach:run", "check:coach-focus",
      "coach:halt", "check:coach:halt", "check:coach-halt-line", "check:coach-focus",
      "coach:ready", "check:coach:run", "check:coach-focus",
      "coach:verify", "check:coach:verify", "check:coach-focus",
      "verify"};
  EXPECT_EQ(script->received, expected);
}

// The coaching phase's checks of steps 40 to 43 and what each reports.
TEST_F(SmokeRunner, CoachingChecksNameWhatTheyFound) {
  const std::string first = shell->campaign().tickets.front().id;
  const auto coaching = [](Coaching c) {
    return [c](SmokeRunner& t) { testing::Stage(*t.shell).settings().coaching = c; };
  };
  const auto closed = [first](SmokeRunner& t) { testing::Stage(*t.shell).progress().tickets[first].solved = true; };
  const auto nothing = [](SmokeRunner&) {};
  const std::vector<CheckRow> rows = {
      {40, "title", nothing, {}},
      {40, "title", coaching(Coaching::Off), {"coaching is off on a new save"}},
      {40, "title", coaching(Coaching::On), {"coaching stays on with Open all tickets"}},
      {41, "bench", Refused("check:coach-lines"), {"the coach lines are not above the starter"}},
      {41, "bench", Refused("check:coach:ghost"), {"the coach does not show the first line's ghost at the caret"}},
      {41, "bench", Refused("check:coach-caret"), {"the coach does not show the first line's ghost at the caret"}},
      {41, "bench", Refused("check:readable"), {"the trace does not open at a zoom that reads the bytes"}},
      {41, "bench", Refused("check:coach-ghost"), {"the 1-01 ghost goes past the reference's first line"}},
      {41, "bench", Refused("check:coach:byte1"), {"the coach does not show byte1 after coach:byte"}},
      {41, "bench", Refused("check:coach:run"),
       {"the coach does not show run after coach:run", "the coach does not show run after coach:ready"}},
      {41, "bench", Refused("check:coach:halt"), {"the coach does not show halt after coach:halt"}},
      {41, "bench", Refused("check:coach:verify"), {"the coach does not show verify after coach:verify"}},
      {41, "bench", Refused("check:coach-next-line"), {"the coach names the wrong line for the second byte"}},
      {41, "bench", Refused("check:coach-halt-line"), {"the caret is not on the halt beat's line, in view"}},
      {41, "bench", Refused("check:coach-focus"),
       {"the buttons' cursor shows beside the coach's mark after coach:byte",
        "the buttons' cursor shows beside the coach's mark after coach:run",
        "the buttons' cursor shows beside the coach's mark after coach:halt",
        "the buttons' cursor shows beside the coach's mark after coach:ready",
        "the buttons' cursor shows beside the coach's mark after coach:verify"}},
      {42, "results", [&](SmokeRunner& t) { closed(t); t.script->answers["check:board"] = false; }, {}},
      {42, "results", Refused("check:board"), {"the coached program did not close 1-01"}},
      {42, "results", closed, {"the first close offers the board"}},
      {43, "bench", Refused("check:coach:none"), {"the coach shows after 1-01 closed"}},
  };
  for (const CheckRow& row : rows) {
    Only(row.on);
    script->answers.clear();
    testing::Stage(*shell).progress().tickets.clear();
    testing::Stage(*shell).settings().coaching = Coaching::Automatic;
    testing::Stage(*shell).settings().open_all = false;
    run.caseIndex = 3;
    row.setup(*this);
    EXPECT_EQ(RunStep(row.step, row.on), row.failures) << "step " << row.step;
    EXPECT_FALSE(shell->settings().open_all) << "step " << row.step;
    if (row.step == 40 || row.step == 42) {
      EXPECT_EQ(script->opened, Strings{"bench:" + first}) << "step " << row.step;
    }
    if (row.step == 43) {
      EXPECT_EQ(run.caseIndex, 0u);
    }
  }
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

// Step 44 opens the next coach case's ticket over its closed tickets.
TEST_F(SmokeRunner, ACoachCaseOpensItsTicketOverItsClosedTickets) {
  Only("title");
  run.caseIndex = 1;  // "1-03-uplink" over two closed tickets
  EXPECT_EQ(RunStep(44, "title"), Strings{});
  EXPECT_EQ(script->opened, Strings{"bench:1-03-uplink"});
  EXPECT_EQ(shell->UnlockStage(), 2);
  EXPECT_EQ(run.caseIndex, 1u);
}

// One coach case on its Bench (step 45): what it sends, and what each check
// reports about the case's ticket.
TEST_F(SmokeRunner, ACoachCaseChecksEveryStepAndClosesItsTicket) {
  const auto steps = [](const char* what, Strings marks) {
    Strings lines;
    for (const std::string& mark : marks) lines.push_back(std::string("1-02-loopback: ") + what + mark);
    return lines;
  };
  const Strings all = {"ghost", "register", "none", "run", "chips", "verify"};
  const std::vector<CheckRow> rows = {
      {0, "bench", [](SmokeRunner&) {}, {}},
      {0, "bench", [](SmokeRunner& t) { testing::Stage(*t.shell).settings().coaching = Coaching::Off; },
       {"coaching is off on 1-02-loopback"}},
      {0, "bench", Refused("check:coach-lines"), {"the coach lines are not above the starter on 1-02-loopback"}},
      {0, "bench", Refused("check:coach-ghost"), {"the ghost goes past the reference's first line on 1-02-loopback"}},
      {0, "bench", Refused("check:coach:ghost"), {"1-02-loopback: the coach does not show ghost after opening"}},
      {0, "bench", Refused("check:coach-focus"),
       steps("the buttons' cursor shows beside the coach's mark at ", {"ghost", "register", "run", "chips", "verify"})},
      {0, "bench", Refused("check:coach-key"), steps("the status keys' mark is wrong at ", all)},
      {0, "bench", Refused("check:status-full"), steps("the message is cut at ", all)},
      {0, "bench", Refused("check:no-widow"), steps("the message ends on a lone word at ", all)},
      {0, "bench", Refused("check:trace-now"), {"1-02-loopback: the line view does not show the tick after a Step"}},
      {0, "bench", Refused("check:trace-restart"), {}},  // asked only where the step shows the execution
      {2, "bench", Refused("check:trace-restart"), {"1-04-downlink: the line view does not follow a restart to tick 0"}},
      {0, "bench",
       [](SmokeRunner& t) { testing::Stage(*t.shell).progress().tickets["1-02-loopback"].hints = 1; },
       {"the coach raised the hint count on 1-02-loopback"}},
      {0, "bench", Refused("check:coach:none"),
       {"1-02-loopback: the coach does not show none after coach:first-step", "the coach shows after 1-02-loopback closed"}},
  };
  for (const CheckRow& row : rows) {
    Only(row.on);
    script->answers.clear();
    testing::Stage(*shell).settings().coaching = Coaching::Automatic;
    testing::Stage(*shell).settings().open_all = false;
    const CoachSmokeCase& c = CoachSmokeCases()[static_cast<std::size_t>(row.step)];
    SetClosedTickets(*shell, c.closed);
    run.caseIndex = static_cast<std::uint64_t>(row.step);
    row.setup(*this);
    EXPECT_EQ(RunStep(45, row.on, 44), row.failures) << c.ticket;
    EXPECT_EQ(run.caseIndex, static_cast<std::uint64_t>(row.step) + 1);
    EXPECT_TRUE(shell->progress().IsSolved(c.ticket));
  }
  Only("bench");
  SetClosedTickets(*shell, 1);
  run.caseIndex = 0;
  RunStep(45, "bench", 44);
  const Strings marks = {"check:coach-focus", "check:coach-key", "check:status-full", "check:no-widow"};
  const auto step = [&](Strings sent, const char* query, Strings after) {
    sent.push_back(query);
    for (const std::string& mark : marks) {
      if (mark != "check:coach-focus" || std::string(query) != "check:coach:none") sent.push_back(mark);
    }
    sent.insert(sent.end(), after.begin(), after.end());
    return sent;
  };
  Strings expected = {"check:coach-lines", "check:coach-ghost"};
  for (const Strings& part : {step({}, "check:coach:ghost", {}), step({"coach:first"}, "check:coach:register", {}),
                              step({"coach:first-step"}, "check:coach:none", {"check:trace-now"}),
                              step({"coach:solved"}, "check:coach:run", {}),
                              step({"coach:solved-run"}, "check:coach:chips", {}),
                              step({"coach:test2"}, "check:coach:verify", {}), Strings{"check:coach:none"}}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(script->received, expected);

  // Off the Bench the run ends.
  Only("title");
  At(45, 0.7);
  Frame(0.0);
  EXPECT_EQ(run.step, -1);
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
  const std::string wrap = "smoke: message wrap ok: 623 layouts, ";
  ASSERT_EQ(out[1].rfind(wrap, 0), 0u) << out[1];
  // Some widths of the long sample message are evened out.
  EXPECT_GT(std::stoi(out[1].substr(wrap.size())), 0) << out[1];
}

// The eight-lane loop opens only tickets with both the timer and the host, at
// open all and large text; the tick-limit loop opens every ticket in turn and
// names it in its failures.
TEST_F(SmokeRunner, TheLaneAndTickLimitLoopsOpenTheirTicketsOnTheBench) {
  auto& tickets = testing::Stage(*shell).campaign().tickets;
  tickets.resize(3);
  for (auto& ticket : tickets) ticket.machine.timer = ticket.machine.host = false;
  tickets[0].machine.timer = true;
  tickets[1].machine.timer = tickets[1].machine.host = true;
  tickets[2].machine.host = true;
  testing::Stage(*shell).settings().open_all = false;
  testing::Stage(*shell).settings().text_size = TextSize::Normal;
  Only("title");
  run.caseIndex = 0;
  EXPECT_EQ(RunStep(46, "title"), Strings{});
  EXPECT_EQ(script->opened, Strings{"bench:" + tickets[1].id});
  EXPECT_TRUE(shell->settings().open_all);
  EXPECT_EQ(shell->settings().text_size, TextSize::Large);

  Only("title");
  run.caseIndex = 2;
  EXPECT_EQ(RunStep(49, "title"), Strings{});
  EXPECT_EQ(script->opened, Strings{"bench:" + tickets[2].id});

  const std::vector<std::pair<const char*, std::string>> failures = {
      {"check:silent-timeout", ": a run with no output does not say so in full at the tick limit"},
      {"check:silent-normal", ": the tick-limit sentence shows for a PASS or another FAIL, or does not fit"},
  };
  for (const auto& [query, failure] : failures) {
    Only("bench");
    script->answers = {{query, false}};
    err.clear();
    At(50, 0.5);
    run.caseIndex = 2;
    Frame(0.0);
    EXPECT_EQ(err, Strings{"smoke: step 50: " + tickets[2].id + failure});
    EXPECT_EQ(run.step, 49);
    EXPECT_EQ(run.caseIndex, 3u);
  }
}

TEST_F(SmokeRunner, NoEightLaneTicketFails) {
  for (auto& ticket : testing::Stage(*shell).campaign().tickets) ticket.machine.timer = false;
  At(46);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 46: no ticket has all eight lanes"});
  EXPECT_EQ(out, Strings{"smoke: eight-lane failures FAILED: 0 tickets"});
  EXPECT_EQ(run.step, 48);
}

// The vi script on a scripted Bench, which runs no commands and always
// reports a running program: the lines every run gives there, then what
// each staged fault adds or takes away.
// A fault of the editor's keys: the first press of `key` in `mode` (with
// `command` on the command line, if any) goes to `fault`, which answers
// whether the press is taken; other presses go to the filter set before.
std::function<void(SmokeRunner&)> KeyFault(std::uint32_t key, const char* mode, const char* command,
                                          std::function<bool(Shell&)> fault) {
  return [=](SmokeRunner& t) {
    Shell* shell = t.shell.get();
    auto done = std::make_shared<bool>(false);
    const std::function<bool(const vx::ui::KeyEvent&)> before = t.shell->editor()->onKeyFilter;
    t.shell->editor()->onKeyFilter = [=](const vx::ui::KeyEvent& event) {
      const EditorModeInfo now = shell->DescribeEditorMode();
      if (*done || event.virtual_key != key || now.modeWord != mode || now.commandText != command) {
        return before ? before(event) : false;
      }
      *done = true;
      return fault(*shell);
    };
  };
}

// Without the Bench, Backspace leaves the empty command line open, and the
// script's "i" goes into it: this closes it, as the Bench does, so that the
// F5 check sees Insert mode.
void BackspaceCloses(SmokeRunner& t) {
  KeyFault(8, "NORMAL", "", [](Shell& s) {
    s.editor()->HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
    return true;
  })(t);
}

TEST_F(SmokeRunner, TheViScriptNamesEachKeyOrCommandThatFails) {
  const Strings commands = {
      "vi: :w does not save and close the command line: ",
      "vi: :r does not pause the run",
      "vi: an unknown command reads: ",
      "vi: Backspace does not close an empty command line",
      "vi: F5 in Insert mode does not run, or leaves Insert mode",
  };
  struct Row {
    const char* fault;
    std::function<void(SmokeRunner&)> setup;
    Strings added;
    Strings gone;
  };
  const std::vector<Row> rows = {
      {"none", [](SmokeRunner&) {}, {}, {}},
      {"no vi keys", [](SmokeRunner& t) { t.shell->ChangeSettings([](Settings& s) { s.vi_keys = false; }); },
       {"vi: the bench does not open in Normal mode, but ", "vi: i does not enter Insert mode",
        "vi: Esc in Insert mode does not return to Normal, or opens a menu", "vi: dd does not delete the line",
        "vi: u does not undo dd", "vi: : does not open the command line",
        "vi: Esc with keys pending or the command line open does not stay in the editor",
        "vi: the Esc checks changed the text"},
       {"vi: Backspace does not close an empty command line"}},
      {"opens in Insert",
       [](SmokeRunner& t) {
         vx::ui::KeyEvent i;
         i.character = L'i';
         t.shell->editor()->OnChar(i);
       },
       {"vi: the bench does not open in Normal mode, but INSERT"}, {}},
      {"Esc opens the Pause",
       [](SmokeRunner& t) {
         Shell* shell = t.shell.get();
         t.shell->editor()->onKeyFilter = [shell](const vx::ui::KeyEvent& event) {
           if (event.virtual_key == 27) shell->OpenPause();
           return false;
         };
       },
       {"vi: Esc in Insert mode does not return to Normal, or opens a menu",
        "vi: Esc with keys pending or the command line open does not stay in the editor"},
       {}},
      {"does not assemble", Refused("check:ok"), {"vi: the typed lines are not in the editor, or do not assemble"}, {}},
      {"saved before :w", [](SmokeRunner& t) { t.shell->Toast("Firmware saved.", ToastKind::Notice); }, {}, {}},
      {"never runs", Refused("check:running"), {"vi: :run does not start a run"}, {"vi: :r does not pause the run"}},
      {"no F10", [](SmokeRunner& t) { t.script->keys = {"F5"}; }, {"vi: the status keys do not show F10"}, {}},
      {"an unknown command told as a notice",
       [](SmokeRunner& t) {
         Shell* shell = t.shell.get();
         t.shell->editor()->onKeyFilter = [shell](const vx::ui::KeyEvent& event) {
           if (event.virtual_key == 13 && shell->DescribeEditorMode().commandText == "frob") {
             shell->Toast("Not a bench command: :frob", ToastKind::Notice);
           }
           return false;
         };
       },
       {"vi: an unknown command reads: Not a bench command: :frob"}, {"vi: an unknown command reads: "}},
      {"Enter in Insert mode is lost", KeyFault(13, "INSERT", "", [](Shell&) { return true; }),
       {"vi: the typed lines are not in the editor, or do not assemble"}, {}},
      {"Enter in Insert mode first rubs out the line", KeyFault(13, "INSERT", "", [](Shell& s) {
         vx::ui::KeyEvent backspace;
         backspace.virtual_key = 8;
         for (int i = 0; i < 4; ++i) s.editor()->OnKeyDown(backspace);
         return false;
       }),
       {"vi: the typed lines are not in the editor, or do not assemble"}, {}},
      {"Esc in Insert mode drops the last line", KeyFault(27, "INSERT", "", [](Shell& s) {
         s.editor()->SetText(L"rx a\n", vx::ui::TextNotify::kSilent);
         return false;
       }),
       {"vi: the typed lines are not in the editor, or do not assemble"}, {}},
      {":w saves and leaves the command line open", KeyFault(13, "NORMAL", "w", [](Shell& s) {
         s.Toast("Firmware saved.", ToastKind::Notice);
         return true;
       }),
       // The toast stays for the unknown command.
       {"vi: :w does not save and close the command line: Firmware saved.",
        "vi: an unknown command reads: Firmware saved."},
       {"vi: :w does not save and close the command line: ", "vi: an unknown command reads: "}},
      {":w saves and goes into Insert mode", KeyFault(13, "NORMAL", "w", [](Shell& s) {
         s.Toast("Firmware saved.", ToastKind::Notice);
         s.editor()->HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
         vx::ui::KeyEvent i;
         i.character = L'i';
         s.editor()->OnChar(i);
         return true;
       }),
       // The commands after it are typed into the text.
       {"vi: :w does not save and close the command line: Firmware saved.",
        "vi: an unknown command reads: Firmware saved.", "vi: the Esc checks changed the text"},
       {"vi: :w does not save and close the command line: ", "vi: an unknown command reads: ",
        "vi: Backspace does not close an empty command line"}},
      {"an unknown command told in other words", KeyFault(13, "NORMAL", "frob", [](Shell& s) {
         s.Toast("Unknown command: frob", ToastKind::Alert);
         return false;
       }),
       {"vi: an unknown command reads: Unknown command: frob"}, {"vi: an unknown command reads: "}},
      {"Backspace closes the command line", BackspaceCloses, {},
       {"vi: Backspace does not close an empty command line", "vi: F5 in Insert mode does not run, or leaves Insert mode"}},
      {"F5 in Insert mode does not run",
       [](SmokeRunner& t) {
         BackspaceCloses(t);
         Refused("check:running")(t);
       },
       {"vi: :run does not start a run"}, {"vi: Backspace does not close an empty command line", "vi: :r does not pause the run"}},
      {"F5 in Insert mode types a character",
       [](SmokeRunner& t) {
         BackspaceCloses(t);
         KeyFault(116, "INSERT", "", [](Shell& s) {
           vx::ui::KeyEvent x;
           x.character = L'x';
           s.editor()->OnChar(x);
           return true;
         })(t);
       },
       {"vi: the Esc checks changed the text"}, {"vi: Backspace does not close an empty command line"}},
      {"Esc leaves the command line open",
       [](SmokeRunner& t) {
         BackspaceCloses(t);
         Shell* shell = t.shell.get();
         const std::function<bool(const vx::ui::KeyEvent&)> before = t.shell->editor()->onKeyFilter;
         t.shell->editor()->onKeyFilter = [shell, before](const vx::ui::KeyEvent& event) {
           if (event.virtual_key == 27 && shell->DescribeEditorMode().prompt == ':') return true;
           return before(event);
         };
       },
       {"vi: Esc with keys pending or the command line open does not stay in the editor"},
       {"vi: Backspace does not close an empty command line", "vi: F5 in Insert mode does not run, or leaves Insert mode"}},
      {"Esc on the command line leaves a g pending",
       [](SmokeRunner& t) {
         Shell* shell = t.shell.get();
         t.shell->editor()->onKeyFilter = [shell](const vx::ui::KeyEvent& event) {
           if (event.virtual_key != 27 || shell->DescribeEditorMode().prompt != ':') return false;
           shell->editor()->HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
           vx::ui::KeyEvent g;
           g.character = L'g';
           shell->editor()->OnChar(g);
           return true;
         };
       },
       {"vi: Esc with keys pending or the command line open does not stay in the editor"}, {}},
  };
  for (const Row& row : rows) {
    shell->ChangeSettings([](Settings& s) { s.vi_keys = true; });
    shell->editor()->SetViMode(false);
    shell->editor()->SetViMode(true);
    shell->editor()->SetText(L"", vx::ui::TextNotify::kSilent);
    shell->editor()->onKeyFilter = nullptr;
    Only("bench");
    script->answers.clear();
    script->keys = {"F10"};
    row.setup(*this);
    Strings expected = row.added;
    for (const std::string& line : commands) {
      if (std::find(row.gone.begin(), row.gone.end(), line) == row.gone.end()) expected.push_back(line);
    }
    Strings failures = RunStep(61, "bench");
    std::sort(expected.begin(), expected.end());
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures, expected) << row.fault;
  }
  // With the Bench's own Esc (the Pause, once Normal mode has nothing pending
  // and no command line), the script's last Esc leaves the Pause for step 62.
  Shell* host = shell.get();
  shell->editor()->onKeyFilter = [host](const vx::ui::KeyEvent& event) {
    const EditorModeInfo mode = host->DescribeEditorMode();
    if (event.virtual_key != 27 || mode.modeWord != "NORMAL" || !mode.pendingKeys.empty() || mode.prompt != 0) {
      return false;
    }
    host->OpenPause();
    return true;
  };
  Only("bench");
  EXPECT_EQ(RunStep(61, "bench").size(), commands.size());
  EXPECT_EQ(smoke::TopName(*shell), "pause");
}

// The vi phase's steps around the script: the Bench at open all, the Pause
// closed, ":help" and ":q" typed into the editor's command line (which the
// Bench runs at Enter; here a key filter notes them), the Reader's check that
// the vi page is not counted as read, and the result line that ends the run.
TEST_F(SmokeRunner, TheViPhaseTypesItsCommandsAndEndsTheRun) {
  shell->ChangeSettings([](Settings& s) { s.vi_keys = true; });
  shell->editor()->onKeyFilter = [this](const vx::ui::KeyEvent& event) {
    const EditorModeInfo mode = shell->DescribeEditorMode();
    if (event.virtual_key == 13 && mode.prompt == ':') script->received.push_back(":" + mode.commandText);
    return false;
  };
  struct Row {
    std::int32_t step;
    const char* on;
    std::vector<std::uint32_t> keys;
    Strings opened;
    Strings received;
  };
  const std::vector<Row> rows = {
      {60, "title", {}, {"bench:1-02-loopback"}, {}},
      {62, "pause", {27}, {}, {}},
      {63, "bench", {}, {}, {":help"}},
      {64, "reader", {27}, {}, {}},
      {65, "bench", {}, {}, {":q"}},
  };
  testing::Stage(*shell).settings().open_all = false;
  for (const Row& row : rows) {
    Only(row.on);
    EXPECT_EQ(RunStep(row.step, row.on), Strings{}) << "step " << row.step;
    EXPECT_EQ(script->pressed, row.keys) << "step " << row.step;
    EXPECT_EQ(script->opened, row.opened) << "step " << row.step;
    EXPECT_EQ(script->received, row.received) << "step " << row.step;
  }
  EXPECT_TRUE(shell->settings().open_all);

  Only("board");
  At(66, 0.6);
  Frame(0.0);
  EXPECT_EQ(out.back(), "smoke: vi keys ok");
  EXPECT_EQ(run.step, -1);

  Only("reader");
  testing::Stage(*shell).progress().binder_seen.insert("vi-keys");
  EXPECT_EQ(RunStep(64, "reader"), Strings{"vi: the vi page counts as read"});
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
  testing::Stage(*shell).inputMode() = InputMode::Controller;
  PlaceEditor();
  At(3, 0.7);
  Frame(0.0);
  EXPECT_EQ(run.step, 4);
  EXPECT_EQ(err, Strings{});
  EXPECT_EQ(script->keyboardShown, 1) << "the typing takes the editor's focus, as a player's would";
  const Strings expected = {"text:", "check:error", "text:", "check:ok", "run", "text:rx a\nadd a, 1\ntx a\n", "verify"};
  EXPECT_EQ(script->received, expected);
  // The scripted screen does not empty the editor on "text:", so both typed
  // programs stay, in order.
  EXPECT_EQ(shell->editor()->Text(), L"rx a\nfrob a\nrx a\ntx a\n");
}

// Under the C library's own character classes a word stops at a letter
// beyond ASCII, and the step says so.
TEST_F(SmokeRunner, TheBenchStepFindsWordsCutAtLettersBeyondAscii) {
  const CharacterClasses plain("C");
  Base("bench");
  testing::Stage(*shell).inputMode() = InputMode::Controller;
  PlaceEditor();
  At(3, 0.7);
  Frame(0.0);
  EXPECT_EQ(err, Strings{"smoke: step 3: a word with letters beyond ASCII is cut at them"});
  EXPECT_EQ(shell->editor()->Text(), L"rx a\nfrob a\nrx a\ntx a\n") << "the word check leaves nothing typed";
}

TEST_F(SmokeRunner, TheFirstPhaseEndsWithItsResultLine) {
  Base("title");
  SetClosedTickets(*shell, 2);
  testing::Stage(*shell).settings().open_all = true;
  At(18, 0.6);
  Frame(0.0);
  EXPECT_EQ(out, Strings{"smoke: screens ok"});
  EXPECT_FALSE(shell->settings().open_all);
  EXPECT_EQ(shell->UnlockStage(), 0);
}

// The first phase's script: the screens each step opens (with the ticket or
// page), the keys it presses, what it sends the top screen and whether it
// asks for large text.
TEST_F(SmokeRunner, EachFirstPhaseStepOpensItsScreensAndPressesItsKeys) {
  using K = smoke::Key;
  struct Row {
    std::int32_t step;
    const char* on;
    std::vector<K> keys;
    Strings opened;
    Strings received;
    bool large;
    Strings failures;
  };
  const std::vector<Row> rows = {
      {0, "title", {}, {}, {}, false, {}},  // the Splash is the game's own
      {1, "title", {}, {"board:1-02-loopback"}, {}, false, {}},
      {2, "board", {}, {"bench:1-02-loopback"}, {}, true, {}},
      {4, "bench", {}, {}, {"text:rx a\ntx a\n", "verify"}, false, {}},
      {5, "results", {K::Esc}, {}, {}, false, {"a passing verify did not close the ticket"}},
      {6, "bench", {}, {}, {"run"}, false, {}},
      {7, "bench", {}, {"options"}, {"check:trace", "check:trace-input"}, true, {}},
      {9, "bench", {}, {"credits"}, {"check:trace", "check:trace-input"}, false, {}},
      {10, "credits", {K::Esc}, {"reader:lc1"}, {}, false, {}},
      {11, "reader", {K::Down, K::PageDown, K::Tab, K::Esc}, {"pause"}, {}, false, {}},
      {12, "pause", {K::Esc}, {}, {}, false, {}},
      {13, "bench", {}, {"title"}, {}, false, {}},
      {14, "title", {}, {"board:1-02-loopback"}, {}, true, {}},
      {15, "board", {K::PageDown, K::Down, K::Tab, K::Tab, K::PageUp, K::F1}, {}, {}, false, {}},
      {16, "reader", {K::Tab, K::Enter, K::Backspace, K::F1, K::End, K::Enter, K::PageDown, K::Esc}, {}, {}, false, {}},
      {17, "board", {}, {"title"}, {}, true, {}},
      {18, "title", {}, {"title"}, {}, false, {}},
      {19, "title", {}, {"board:"}, {"check:unlock"}, false, {}},
      {20, "board", {}, {"bench:1-01-carrier-check"}, {"check:unlock"}, false, {}},
  };
  for (const Row& row : rows) {
    Only(row.on);
    testing::Stage(*shell).settings().text_size = TextSize::Normal;
    EXPECT_EQ(RunStep(row.step, row.on), row.failures) << "step " << row.step;
    std::vector<std::uint32_t> keys;
    for (const K key : row.keys) keys.push_back(static_cast<std::uint32_t>(key));
    EXPECT_EQ(script->pressed, keys) << "step " << row.step;
    EXPECT_EQ(script->opened, row.opened) << "step " << row.step;
    EXPECT_EQ(script->received, row.received) << "step " << row.step;
    EXPECT_EQ(shell->settings().text_size == TextSize::Large, row.large) << "step " << row.step;
    // Keys take a player's path through the Shell, which notes the keyboard.
    EXPECT_EQ(shell->inputMode() == InputMode::Keyboard, !row.keys.empty()) << "step " << row.step;
    if (row.step == 0) {
      run.step = -1;
      shell->Update(0.0);
      EXPECT_STREQ(shell->BaseScreen()->Name(), "splash");
      run.step = 0;
    }
  }
}

// What the first phase's checks report when the screen or the Shell is not
// as they expect (and, for the last rows, when it is).
TEST_F(SmokeRunner, FirstPhaseChecksNameWhatTheyFound) {
  const auto entry = [](bool solved, std::uint32_t lines) {
    return [solved, lines](SmokeRunner& t) {
      auto& ticket = testing::Stage(*t.shell).progress().tickets[std::string(smoke::kLoopback)];
      ticket.solved = solved;
      ticket.lines = lines;
    };
  };
  const auto editorOff = [](Look look, float font, float line) {
    return [look, font, line](SmokeRunner& t) {
      testing::Stage(*t.shell).mainGrid().look = look;
      t.PlaceEditor();
      t.shell->editor()->fontSize += font;
      t.shell->editor()->lineHeight += line;
    };
  };
  const std::vector<CheckRow> rows = {
      {3, "bench", [](SmokeRunner& t) { t.shell->editor()->SetVisible(false); }, {"the editor is not shown on the bench"}},
      {3, "bench", editorOff(Look::Classic, 0.05f, 0), {"the editor is not one character per cell"}},
      {3, "bench", editorOff(Look::Modern, 0, 0.1f), {"the editor's lines drift from the rows"}},
      {3, "bench", editorOff(Look::Modern, 0, 0), {}},
      {3, "bench", editorOff(Look::Classic, 0, 0.1f), {}},
      {4, "bench", [](SmokeRunner& t) { t.shell->OpenPause(); }, {"a failing verify opened an overlay"}},
      {4, "bench", entry(true, 2), {"a failing verify closed the ticket"}},
      {5, "results", entry(false, 2), {"a passing verify did not close the ticket"}},
      {5, "results", entry(true, 3), {"the closed ticket did not record 2 lines"}},
      {5, "results", entry(true, 2), {}},
      {7, "bench", Refused("check:trace"), {"the trace is not drawn in cells at the Large size"}},
      {9, "bench", Refused("check:trace-input"), {"the trace's zoom, scroll, or cursor failed at the Normal size"}},
      {19, "title", Refused("check:unlock"), {"the title shows locked items at 0 closed"}},
      {19, "title", entry(true, 2), {"the title shows locked items at 0 closed"}},  // a closed ticket left over
      {20, "board", Refused("check:unlock"), {"the board shows more than shift 1 at 0 closed"}},
  };
  for (const CheckRow& row : rows) {
    Only(row.on);
    script->answers.clear();
    testing::Stage(*shell).progress().tickets.clear();
    PlaceEditor();
    row.setup(*this);
    EXPECT_EQ(RunStep(row.step, row.on), row.failures) << "step " << row.step;
  }
}

// Options at large text: the text size goes back to normal, both looks are
// tried on the Green monitor, vi keys are flipped and back, and the player's
// look, monitor and vi keys stand at the end. The grids of a Shell without a
// window keep their size and look unless staged.
TEST_F(SmokeRunner, TheOptionsStepTriesBothLooksOnGreenAndPutsTheSettingsBack) {
  struct Row {
    Look look;
    Monitor monitor;
    bool vi;
    std::function<void(CellGrid&)> grid;
    Strings failures;
    float bootScaleMoved = 0;  // the Shell's scale since Options opened
  };
  const auto large = [](std::int32_t columns, std::int32_t rows) {
    return [columns, rows](CellGrid& grid) {
      grid.largeText = grid.largeTextPossible = true;
      grid.columns = columns;
      grid.rows = rows;
    };
  };
  const std::vector<Row> rows = {
      {Look::Classic, Monitor::Amber, false, [](CellGrid&) {}, {}},
      {Look::Modern, Monitor::Lcd, true, [](CellGrid&) {}, {}},
      {Look::Classic, Monitor::Vga, false, large(80, 25), {"normal text did not come back"}},
      {Look::Classic, Monitor::Vga, false, large(79, 25), {"large text did not apply", "normal text did not come back"}},
      {Look::Classic, Monitor::Vga, false, large(80, 24), {"large text did not apply", "normal text did not come back"}},
      // A grid already in the other look is not made again, so neither is the
      // theme: it stays Classic where Modern was set.
      {Look::Classic,
       Monitor::Vga,
       false,
       [](CellGrid& grid) { grid.look = Look::Modern; },
       {"the look did not change to Modern", "Modern does not draw Green as Dark"}},
      // Large text possible but not applied, or the scale moved, on a grid
      // large enough.
      {Look::Classic, Monitor::Vga, false, [](CellGrid& grid) { grid.largeTextPossible = true; },
       {"large text did not apply"}},
      {Look::Classic, Monitor::Vga, false, [](CellGrid&) {}, {"large text did not apply", "normal text did not come back"},
       0.5f},
  };
  for (const Row& row : rows) {
    Only("options");
    shell->ChangeSettings([&](Settings& settings) {
      settings.look = row.look;
      settings.theme = row.monitor;
      settings.vi_keys = row.vi;
      settings.text_size = TextSize::Large;
    });
    shell->ApplyLookChange();
    shell->ApplyLook();
    CellGrid& grid = testing::Stage(*shell).mainGrid();
    grid.largeText = grid.largeTextPossible = false;
    row.grid(grid);
    run.bootScale = shell->bootScale() + row.bootScaleMoved;
    EXPECT_EQ(RunStep(8, "options"), row.failures) << LookDisplayName(row.look);
    EXPECT_EQ(shell->settings().text_size, TextSize::Normal);
    EXPECT_EQ(shell->settings().look, row.look);
    EXPECT_EQ(shell->theme().look, row.look);
    EXPECT_EQ(shell->settings().theme, row.monitor);
    EXPECT_EQ(shell->settings().vi_keys, row.vi);
    EXPECT_EQ(script->pressed, (std::vector<std::uint32_t>{40, 27}));
  }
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

// From Normal the typing enters Insert; from Insert it types at once. The
// popup open after "halt" is dropped without an Esc, which would leave Insert.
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
    TypeFirmware(*shell, "rx a\nhalt\ntx ab");
    EXPECT_EQ(editor().Text(), L"rx a\nhalt\ntx ab") << "from Insert: " << startInInsert;
    EXPECT_EQ(editor().completionOpen, 0);
    EXPECT_EQ(editor().viState.mode, static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Normal));
  }
}

}  // namespace
}  // namespace Vesk
