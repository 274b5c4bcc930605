// The self-test's unlock-stage phase (one Bench under eight configurations of
// closed tickets, open all and text size) and its coaching phase (the coached
// first ticket, the ghost's contrast, every ticket's coach lines and the
// per-ticket coach cases).
#include <algorithm>
#include <array>

#include "game/diagnostics/coach_checks.h"
#include "game/diagnostics/diagnostics.h"
#include "game/diagnostics/self_test.h"
#include "game/diagnostics/smoke_runner.h"
#include "game/screen/screen.h"
#include "game/shell/shell.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk {

// Checks one Bench while its unlock stage and text size change, then plays coaching scripts on
// tickets and asks the Bench what it shows. Each of steps 21 to 28 checks the row that is already
// applied and then applies the next, so the first row must be in place when step 21 runs. The last
// one resets progress, settings and screen for CoachingStep, where steps 40 to 43 play the first
// ticket and steps 44 and 45 loop over the coach cases before step 46 takes over. The three
// functions ahead of the phases hold the rules that the checks compare with.
std::string_view ExpectedStatusKeys(ViSetting vi, std::int32_t stage, BenchLayout layout) {
  const bool wide = layout == BenchLayout::Wide;
  // Stage 3 shares the keys of stage 2, so three rows serve the stages 0 to 3.
  const std::int32_t row = std::clamp(stage, 0, 2);
  // Rows are stages, columns are Column80 and Wide. The texts must match JoinKeys exactly, in
  // order and with single spaces: "Alt+←→↑↓" is one hint, while "Alt+←→ Alt+↑↓" is two.
  static constexpr std::string_view kOff[3][2] = {
      {"F5 F8", "F5 F8"},
      {"F1 F2 F5 F6 F8 Alt+\u2190\u2192", "F1 F5 F6 F8 Alt+\u2190\u2192"},
      {"F1 F2 F5 F6 F8 Alt+\u2190\u2192\u2191\u2193", "F1 F5 F6 F8 F10 Alt+\u2190\u2192 Alt+\u2191\u2193"},
  };
  static constexpr std::string_view kOn[3][2] = {
      {"F5 F8 F10", "F5 F8 F10"},
      {"F1 F2 F5 F6 F8 F10", "F1 F5 F6 F8 F10 Alt+\u2190\u2192"},
      {"F1 F2 F5 F6 F8 F10", "F1 F5 F6 F8 F10 Alt+\u2190\u2192 Alt+\u2191\u2193"},
  };
  // For example, vi keys on at stage 3 in the wide layout reads kOn[2][1], which is "F1 F5 F6 F8
  // F10 Alt+←→ Alt+↑↓".
  return (vi == ViSetting::On ? kOn : kOff)[row][wide ? 1 : 0];
}

// The limit of 36 includes the "; " in front, which leaves 34 for the words. A line of just "; "
// passes.
bool IsShortCoachLine(std::string_view line) {
  return line.size() >= 2 && line.substr(0, 2) == "; " && TextWidth(line) <= 36;
}

// The ghost must be visible yet clearly fainter than a comment. With comments at 5.0 it has to lie
// from 1.5 up to, but not including, 4.5; with comments at 1.6 the ceiling is 1.44 and no ghost
// can pass.
bool GhostContrastHolds(double ghost, double comment) { return ghost >= 1.5 && ghost < 0.9 * comment; }

namespace smoke {
namespace {

// One configuration of the Bench: how many tickets are closed, whether all are opened by the
// setting, and whether the text is large.
struct StageRow {
  std::int32_t closed;
  bool openAll;
  bool large;
};

// Steps 21..28 in order.
constexpr std::array<StageRow, 8> kStages = {{
    {0, false, true},
    {1, false, true},
    {2, false, true},
    {3, false, true},
    {0, true, true},
    {0, false, false},
    {1, false, false},
    {2, false, false},
}};

// Open all outweighs the closed count, so {0, true, true} expects stage 3; without it, each closed
// ticket adds a stage up to 3.
std::int32_t ExpectedStage(const StageRow& row) { return row.openAll ? 3 : std::min(row.closed, 3); }

std::string JoinKeys(const StatusInfo& status) {
  std::string joined;
  for (const KeyHint& hint : status.hints) {
    if (!joined.empty()) joined += ' ';
    joined += hint.keyText;
  }
  return joined;
}

// Progress is replaced, not added to, so rows may go back to fewer closed tickets. The text size
// is only touched when it differs from the row's.
void ApplyStage(Shell& shell, const StageRow& row) {
  SetClosedTickets(shell, row.closed);
  shell.ChangeSettings([&](Settings& settings) { settings.open_all = row.openAll; }, Persist::Later);
  if ((shell.settings().text_size == TextSize::Large) != row.large) SetLargeText(shell, row.large);
}

// The layout checks of one stage on the Bench.
void BenchStageChecks(Shell& shell, Screen& bench, const StageRow& row, std::int32_t stage) {
  const std::string e = std::to_string(stage);
  const bool wide = bench.Automate("check:wide");
  StatusInfo status;
  bench.DescribeStatus(status);
  const std::string keys = JoinKeys(status);
  const ViSetting vi = shell.settings().vi_keys ? ViSetting::On : ViSetting::Off;
  if (keys != ExpectedStatusKeys(vi, stage, wide ? BenchLayout::Wide : BenchLayout::Column80)) {
    SmokeFail(shell, "stage " + e + " status keys: " + keys);
  }
  if (!bench.Automate("check:unlock")) SmokeFail(shell, "the bench's controls or keys do not match stage " + e);

  const vx::Rect r = bench.EditorRect();
  // Stage 0 sets the reference rectangle and clears the wide one, so each text size is measured
  // against itself. This is why a stage 0 row has to come first for each size in kStages.
  if (stage == 0) {
    SelfTestOf(shell).stageRect = r;
    SelfTestOf(shell).wideRect = {};
  } else if (!(SelfTestOf(shell).wideRect.width > 0)) {
    SelfTestOf(shell).wideRect = r;
  }
  const vx::Rect& r0 = SelfTestOf(shell).stageRect;
  // In the 80 column layout the width must stay that of stage 0. In the wide layout the first
  // later stage sets a narrower width, and the stages after it must keep exactly that one;
  // position and height never change in either.
  const float w = wide && stage > 0 ? SelfTestOf(shell).wideRect.width : r0.width;
  if (r.x != r0.x || r.y != r0.y || r.height != r0.height || r.width != w ||
      (wide && stage > 0 && !(r.width < r0.width))) {
    SmokeFail(shell, "the editor moved at stage " + e + ": " + FormatFixed(r.x) + "," + FormatFixed(r.y) + " " +
                         FormatFixed(r.width) + " by " + FormatFixed(r.height) + ", was " + FormatFixed(r0.x) + "," +
                         FormatFixed(r0.y) + " " + FormatFixed(w) + " by " + FormatFixed(r0.height));
  }
  if (!bench.Automate("check:status-full")) SmokeFail(shell, "the status does not fit its rows at stage " + e);
  if (stage == 0) {
    PrintResult(std::string("smoke: unlock stages at ") + (row.large ? "Large" : "Normal") + " text on the " +
                (wide ? "wide" : "80 column") + " bench");
  }
}

void StageStep(Shell& shell) {
  // Valid for steps 21 to 28 only; any other step would index outside kStages.
  const std::size_t index = static_cast<std::size_t>(SelfTestOf(shell).step - 21);
  const StageRow& row = kStages[index];
  const std::int32_t stage = ExpectedStage(row);
  const bool on_bench = ExpectScreen(shell, "bench");
  const std::int32_t actual = shell.UnlockStage();
  if (actual != stage) {
    SmokeFail(shell, "unlock stage " + std::to_string(actual) + ", expected " + std::to_string(stage));
  }
  if (on_bench) BenchStageChecks(shell, *shell.TopScreen(), row, stage);
  if (index + 1 < kStages.size()) {
    ApplyStage(shell, kStages[index + 1]);
    NextStep(shell);
    return;
  }
  // The last row has normal text, and the coaching phase starts from large text, no closed
  // tickets, open all off and automatic coaching. The verdict is printed before progress and
  // settings are reset.
  SetLargeText(shell, true);
  PrintResult(std::string("smoke: unlock ") + Verdict(shell));
  SetClosedTickets(shell, 0);
  shell.ChangeSettings(
      [](Settings& settings) {
        settings.open_all = false;
        settings.coaching = Coaching::Automatic;
      },
      Persist::Later);
  shell.OpenTitle();
  JumpTo(shell, 40, Timer::Restart);
}

std::string FirstTicket(const Shell& shell) {
  return shell.campaign().tickets.empty() ? std::string() : shell.campaign().tickets.front().id;
}

// Checks theme colours only, so it needs no particular screen; a theme that fails does not keep
// the others from being checked.
void GhostContrast(Shell& shell) {
  for (const Monitor monitor : {Monitor::Vga, Monitor::Amber, Monitor::Green, Monitor::Lcd}) {
    const Theme theme = MakeLookTheme(monitor, Look::Classic);
    const double g = ContrastRatio(theme.editorGhost, theme.editorBackground);
    const double c = ContrastRatio(theme.editorComment, theme.editorBackground);
    if (!GhostContrastHolds(g, c)) {
      SmokeFail(shell, "the ghost's contrast on theme " + std::to_string(static_cast<int>(monitor)) + " is " +
                           FormatFixed(g) + ", comments " + FormatFixed(c));
    }
  }
}

// Step 41: the coached first ticket from its opening hint to its verify.
void CoachedTicket(Shell& shell) {
  if (shell.TopScreen() == nullptr) {
    EndRun(shell);
    return;
  }
  if (!Ask(shell, "check:coach-lines")) SmokeFail(shell, "the coach lines are not above the starter");
  if (!Ask(shell, "check:coach:ghost") || !Ask(shell, "check:coach-caret")) {
    SmokeFail(shell, "the coach does not show the first line's ghost at the caret");
  }
  if (!Ask(shell, "check:readable")) SmokeFail(shell, "the trace does not open at a zoom that reads the bytes");
  if (!Ask(shell, "check:coach-ghost")) SmokeFail(shell, "the 1-01 ghost goes past the reference's first line");
  GhostContrast(shell);
  // Pairs of a command and the query that must hold after it. The commands build on each other
  // within one Bench, so their order is part of the test; "run" is expected twice, once before the
  // halt beat and once after it.
  static constexpr std::array<std::array<std::string_view, 2>, 5> kScript = {{
      {"coach:byte", "check:coach:byte1"},
      {"coach:run", "check:coach:run"},
      {"coach:halt", "check:coach:halt"},
      {"coach:ready", "check:coach:run"},
      {"coach:verify", "check:coach:verify"},
  }};
  for (const auto& [command, query] : kScript) {
    Ask(shell, command);
    if (!Ask(shell, query)) {
      // 12 is the length of "check:coach:", so "check:coach:byte1" is reported as "byte1". A query
      // in the script must keep that prefix.
      SmokeFail(shell, "the coach does not show " + std::string(query.substr(12)) + " after " + std::string(command));
    }
    if (command == "coach:byte" && !Ask(shell, "check:coach-next-line")) {
      SmokeFail(shell, "the coach names the wrong line for the second byte");
    }
    if (command == "coach:halt" && !Ask(shell, "check:coach-halt-line")) {
      SmokeFail(shell, "the caret is not on the halt beat's line, in view");
    }
    if (!Ask(shell, "check:coach-focus")) {
      SmokeFail(shell, "the buttons' cursor shows beside the coach's mark after " + std::string(command));
    }
  }
  // Its effect is judged in step 42, which expects the results screen and the ticket solved.
  Ask(shell, "verify");
}

void CoachLines(Shell& shell) {
  for (const auto& [id, entry] : shell.coaching()) {
    for (const std::string& line : entry.lines) {
      if (!IsShortCoachLine(line)) SmokeFail(shell, "coach line for " + id + " is not a short comment: " + line);
    }
  }
}

// Step 45: one coach case on its Bench.
void CoachCase(Shell& shell, const CoachSmokeCase& c) {
  ExpectScreen(shell, "bench");
  if (TopName(shell) != "bench") {
    EndRun(shell);
    return;
  }
  const std::string& t = c.ticket;
  if (!shell.IsCoaching(t)) SmokeFail(shell, "coaching is off on " + t);
  if (!Ask(shell, "check:coach-lines")) SmokeFail(shell, "the coach lines are not above the starter on " + t);
  if (!Ask(shell, "check:coach-ghost")) SmokeFail(shell, "the ghost goes past the reference's first line on " + t);
  for (const CoachSmokeStep& step : c.steps) {
    // Drops the prefix for the failure texts. A query shorter than the prefix would make substr
    // throw.
    const std::string s = step.query.substr(std::string_view("check:coach:").size());
    // A step without a command checks the state as it stands, such as the one the Bench opens
    // with.
    const std::string command = step.command.empty() ? "opening" : step.command;
    if (!step.command.empty()) Ask(shell, step.command);
    if (!Ask(shell, step.query)) SmokeFail(shell, t + ": the coach does not show " + s + " after " + command);
    // With no coach mark showing there is nothing for the buttons' cursor to clash with, so the
    // focus query is left out for "none".
    if (step.query != "check:coach:none" && !Ask(shell, "check:coach-focus")) {
      SmokeFail(shell, t + ": the buttons' cursor shows beside the coach's mark at " + s);
    }
    if (!Ask(shell, "check:coach-key")) SmokeFail(shell, t + ": the status keys' mark is wrong at " + s);
    if (!Ask(shell, "check:status-full")) SmokeFail(shell, t + ": the message is cut at " + s);
    if (!Ask(shell, "check:no-widow")) SmokeFail(shell, t + ": the message ends on a lone word at " + s);
    if (step.command == "coach:first-step") {
      if (!Ask(shell, "check:trace-now")) SmokeFail(shell, t + ": the line view does not show the tick after a Step");
      if (step.query == "check:coach:exec" && !Ask(shell, "check:trace-restart")) {
        SmokeFail(shell, t + ": the line view does not follow a restart to tick 0");
      }
    }
  }
  const auto entry = shell.progress().tickets.find(t);
  // A ticket without a progress entry has had no hints raised, so a missing entry passes.
  if (entry != shell.progress().tickets.end() && entry->second.hints != 0) {
    SmokeFail(shell, "the coach raised the hint count on " + t);
  }
  // Marks the ticket solved directly, without a verify, to see the coach go away at once. The
  // entry is created if it is missing, so the hint check has to come first. Step 44 replaces the
  // progress before the next case, and the mark goes with it.
  shell.ChangeProgress([&t](tb::Progress& progress) { progress.tickets[t].solved = true; }, Persist::Later);
  if (!Ask(shell, "check:coach:none") || shell.IsCoaching(t)) SmokeFail(shell, "the coach shows after " + t + " closed");
  ++SelfTestOf(shell).caseIndex;
  JumpTo(shell, 44, Timer::Restart);
}

}  // namespace

void UnlockStep(Shell& shell) { StageStep(shell); }

void CoachingStep(Shell& shell) {
  const std::string first = FirstTicket(shell);
  const auto& cases = CoachSmokeCases();
  switch (SelfTestOf(shell).step) {
    case 40:
      ExpectScreen(shell, "title");
      // Coaching is asked about three times around the setting: on for a new save, off as soon as
      // open all is on, and open all is turned off again before the Bench opens, so that step 41
      // finds it coached.
      if (first.empty() || !shell.IsCoaching(first)) SmokeFail(shell, "coaching is off on a new save");
      shell.ChangeSettings([](Settings& settings) { settings.open_all = true; }, Persist::Later);
      if (shell.IsCoaching(first)) SmokeFail(shell, "coaching stays on with Open all tickets");
      shell.ChangeSettings([](Settings& settings) { settings.open_all = false; }, Persist::Later);
      shell.OpenBench(first);
      NextStep(shell);
      return;
    case 41:
      ExpectScreen(shell, "bench");
      CoachedTicket(shell);
      // CoachedTicket may have ended the run; advancing then would overwrite the ended step.
      if (SelfTestOf(shell).step == 41) NextStep(shell);
      return;
    case 42:
      ExpectScreen(shell, "results");
      if (!shell.progress().IsSolved(first)) SmokeFail(shell, "the coached program did not close 1-01");
      if (Ask(shell, "check:board")) SmokeFail(shell, "the first close offers the board");
      shell.OpenBench(first);
      NextStep(shell);
      return;
    case 43:
      ExpectScreen(shell, "bench");
      if (shell.TopScreen() != nullptr && !Ask(shell, "check:coach:none")) {
        SmokeFail(shell, "the coach shows after 1-01 closed");
      }
      CoachLines(shell);
      // From here caseIndex is the position in the coach cases, which step 44 reads and CoachCase
      // advances.
      SelfTestOf(shell).caseIndex = 0;
      NextStep(shell);
      return;
    case 44:
      if (SelfTestOf(shell).caseIndex >= cases.size()) {
        PrintResult(std::string("smoke: coach ") + Verdict(shell));
        // Step 46 uses the same index for its eight-lane tickets and has to start from the first.
        SelfTestOf(shell).caseIndex = 0;
        JumpTo(shell, 46, Timer::Keep);
        return;
      }
      // The progress must be in place before the Bench opens, since the case expects its ticket to
      // be coached with that many tickets closed.
      SetClosedTickets(shell, cases[SelfTestOf(shell).caseIndex].closed);
      shell.OpenBench(cases[SelfTestOf(shell).caseIndex].ticket);
      NextStep(shell);
      return;
    case 45:
      if (SelfTestOf(shell).caseIndex < cases.size()) {
        CoachCase(shell, cases[SelfTestOf(shell).caseIndex]);
      } else {
        JumpTo(shell, 44, Timer::Restart);
      }
      return;
    default:
      return;
  }
}

}  // namespace smoke
}  // namespace Vesk
