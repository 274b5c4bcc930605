// The Bench's answers to the diagnostic modes: action commands that act as
// the player would (firmware text, tests, runs, cursor, breakpoints, vi
// keys, coaching stages, binder and panes) and "check:" queries that read
// the state the last paint and the last run left behind. A few queries
// print one diagnostic line on standard output.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/run/frame_codec.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/bench/bench_items.h"
#include "game/bench/coach_text.h"
#include "game/screen/form.h"
#include "game/screen/virtual_keys.h"
#include "game/shell/coaching.h"
#include "game/shell/settings.h"
#include "game/shell/shell.h"
#include "game/textmode/text.h"
#include "game/textmode/wrap.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// Presses of Alt+Left or Alt+Right after which a view that has not scrolled
// counts as stuck.
constexpr std::int32_t kScrollPressLimit = 2000;

// The prompt names of the coach steps 1 to 10.
constexpr std::string_view kCoachNames[] = {"ghost",    "byte",  "run",  "halt", "verify",
                                            "register", "chips", "step", "exec", "limit"};

// A long failure message that the message rows must always be able to hold.
constexpr std::string_view kStatusSample =
    "Test 6 of 6: FAIL. Tick 129: transmitted $55 ('U'), but the specification's transmission was already complete "
    "after 14 bytes. Execution ran past the last line and started again at the first; halt stops the card.";

// Opening words of the plain explanation for a run that times out almost silent.
// CheckSilentTimeout expects them in the message and CheckSilentNormal forbids them after a pass;
// CheckFailFits spells the same words out in its own sample, so a change of wording has to reach
// all three.
constexpr std::string_view kSilentMarker = "Your program ran ";

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of reading past its end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The checks read an empty rectangle as an element that the last paint left out.
bool HasSize(const CellRect& rect) { return rect.width > 0 && rect.height > 0; }

// The number after a command's prefix: blanks skipped, an optional sign, then
// decimal digits up to the first other character (0 without any). The text
// comes from outside, so the value saturates at +-(2^31 - 1); SelectTest(n - 1)
// and the like then stay inside 32 bits.
std::int32_t ReadCommandNumber(std::string_view text) {
  // Kept in 64 bits so that the step before the clamp cannot overflow: the largest intermediate
  // value is 2147483647 * 10 + 9 = 21474836479.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Clamping after each digit keeps the bound for digit strings of any length; 99999999999 stays
    // at 2147483647 once it gets there.
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  }
  // Because the magnitude stops at 2^31 - 1, the negated value fits as well and -2^31 is not
  // produced.
  return static_cast<std::int32_t>(negative ? -value : value);
}

// A key press made on the spot: no character, no repeat.
vx::ui::KeyEvent KeyPress(std::uint32_t virtualKey, std::uint32_t modifiers) {
  return vx::ui::KeyEvent{.virtual_key = virtualKey, .character = 0, .modifiers = modifiers, .repeat = 0};
}

// The centre of the trace view's cell (x + width / 2, y + 1), in main-grid
// pixels, where the checks point the wheel and the click.
vx::Point TraceProbePoint(const CellGrid& grid, const CellRect& area) {
  // The added half cell moves the point from the cell's left edge to its centre. With origin 0,
  // cells 8 pixels wide, area.x 10 and width 40, the column is 30 and x is 30.5 * 8 = 244.
  return {grid.originX + (static_cast<float>(area.x + area.width / 2) + 0.5f) * grid.cellWidth,
          grid.originY + (static_cast<float>(area.y + 1) + 0.5f) * grid.cellHeight};
}

// The reference firmware split into its lines (without line feeds).
std::vector<std::string_view> SourceLines(std::string_view text) {
  // The views point into the given text, which must outlive them. The result has at least one
  // entry: an empty text gives one empty line, and "a\nb\n" gives three, the last of them empty.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    lines.push_back(text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

// Bytes a run produced and bytes its reference expected, both directions
// counted together.
std::size_t ProducedBytes(const tb::Session& session) { return session.TxLog().size() + session.HostLog().size(); }
// Both directions are summed on this side too, so the result compares directly with ProducedBytes.
std::size_t ExpectedBytes(const tb::ReferenceRun& reference) { return reference.tx.size() + reference.host.size(); }

// Separates a run stopped by the tick limit from one that failed for another reason, such as a
// wrong byte.
bool EndedAtTickLimit(const tb::Session& session) { return session.Failure().reason == tb::FailReason::Limit; }

// One failing run of the reference firmware with one line left out.
struct DroppedLineRun {
  std::int32_t line = 0;  // 1-based line left out
  std::int32_t test = 0;  // 0-based test
  const tb::Session* session = nullptr;
  const tb::Program* program = nullptr;
  const RunHistory* history = nullptr;
};

// For every line of the ticket's reference firmware whose removal still
// assembles to at least one instruction, runs every test with a reference
// run to its end (recording each tick) and hands each test that does not
// pass to visit, in line and test order.
void ForEachDroppedLineFailure(const tb::Mission& ticket, const std::function<void(const DroppedLineRun&)>& visit) {
  const std::vector<std::string_view> lines = SourceLines(ticket.reference_source);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string text;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      if (n == k) continue;
      text += lines[n];
      if (n + 1 < lines.size()) text += '\n';
    }
    const tb::Program program = tb::Assemble(text, ticket.machine);
    // A missing label or operand line can break the assembly, and a one-instruction firmware can
    // become empty; neither gives a run to judge.
    if (!program.Ok() || program.instructions.empty()) continue;
    // The smaller of the two counts keeps the index valid for both the tests and their reference
    // runs.
    const std::size_t tests = std::min(ticket.tests.size(), ticket.reference_runs.size());
    for (std::size_t t = 0; t < tests; ++t) {
      // Each test gets a fresh session and history, so nothing carries over from the previous run
      // of the same shortened program.
      tb::Session session(ticket, static_cast<std::int32_t>(t), &program, &ticket.reference_runs[t]);
      RunHistory history;
      // The body is empty because Step does the work and its result ends the loop; going through
      // the history rather than the session alone gives DescribeFailure the ticks it needs later.
      while (history.Step(session)) {
      }
      if (session.Outcome() == tb::RunOutcome::Passed) continue;
      visit(DroppedLineRun{.line = static_cast<std::int32_t>(k + 1),
                           .test = static_cast<std::int32_t>(t),
                           .session = &session,
                           .program = &program,
                           .history = &history});
    }
  }
}

// The widest candidate by cell width; a later one replaces the kept one only
// when strictly wider.
void KeepWidest(std::string& kept, std::string candidate) {
  // Widths are compared in cells, not bytes, since the message rows are measured in cells.
  // Starting from an empty string, the first candidate with any width is taken.
  if (TextWidth(candidate) > TextWidth(kept)) kept = std::move(candidate);
}

// Whatever the Bench watches for "check:unlock": nothing of it may change
// when the gated keys are pressed.
struct UnlockSnapshot {
  // A counter rather than a flag, so a press is noticed even if it leaves no overlay open.
  std::uint32_t helpPresses = 0;
  bool overlayOpen = false;
  std::int64_t cursor = -1;
  std::int32_t zoom = 0;
  std::uint8_t sidePane = 0;
  std::int32_t selectedTest = 0;
  std::uint32_t slot = 0;
  bool running = false;
  // -1 stands for no session, which keeps it distinct from a session at tick 0: a key that merely
  // creates a session counts as a change.
  std::int64_t tick = -1;
  std::string message;

  // The defaulted comparison covers every field, so a field added above is compared without
  // further code.
  friend bool operator==(const UnlockSnapshot&, const UnlockSnapshot&) = default;
};

}  // namespace

// For an action, false means that there is no ticket or the command was not accepted; for a query
// it also means that the check did not hold, and the two cases look the same to the caller.
bool Bench::Automate(std::string_view command) {
  if (mission_ == nullptr) return false;
  return StartsWith(command, "check:") ? AutomateQuery(command) : AutomateAction(command);
}

// True says that the command was recognised and carried out as a call, not that the call had an
// effect. The number commands "cursor" and "test" need at least one character after the word, so
// the bare words fall through to false.
bool Bench::AutomateAction(std::string_view command) {
  Shell& host = *shell();
  if (StartsWith(command, "text:")) {
    SetEditorText(command.substr(5));
  } else if (command == "zoomin" || command == "zoomout") {
    // Level 0 is the closest view, so zooming in lowers the number.
    trace_.Zoom(command == "zoomin" ? -1 : 1);
  } else if (command == "whole") {
    trace_.FitAll();
  } else if (StartsWith(command, "cursor") && command.size() >= 7) {
    // Negative numbers are raised to 0 because a focus below 0 is what the checks read as no
    // cursor.
    trace_.SetFocus(std::max(ReadCommandNumber(command.substr(6)), 0));
    ShowTraceCursorLine();
  } else if (command == "vi-normal" || command == "vi-insert" || StartsWith(command, "vi-line=")) {
    const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();
    // Without an editor, or with vi keys switched off, the command is refused, so a script does
    // not type into a plain editor by mistake.
    if (editor == nullptr || editor->viEnabled == 0) return false;
    host.SetEditorFocus(true);
    if (command == "vi-insert") {
      editor->HandleViInput('i');
    } else if (StartsWith(command, "vi-line=")) {
      editor->HandleViInput(':');
      // Nothing adds an Enter: "vi-line=12" types ":12" and leaves the command line open for the
      // next paint. The cast keeps bytes above 127 from turning into negative characters.
      for (const char c : command.substr(8)) editor->HandleViInput(static_cast<unsigned char>(c));
    }
  } else if (StartsWith(command, "coach:") && command.size() >= 6) {
    CoachProgress(command.substr(6));
  } else if (command == "reference") {
    SetEditorText(mission_->reference_source);
  } else if (StartsWith(command, "test") && command.size() >= 5) {
    // Commands count tests from 1 and the Bench from 0, so "test3" selects index 2.
    SelectTest(ReadCommandNumber(command.substr(4)) - 1);
  } else if (command == "run") {
    RunToEnd();
  } else if (command == "half") {
    RunToHalf();
  } else if (command == "verify") {
    StartVerify();
  } else if (command == "notes") {
    specJump_ = kSpecJumpNotes;
  } else if (command == "hints") {
    // Raises the count to one at least, without hiding further hints that are already open.
    hintsShown_ = std::max<std::uint32_t>(hintsShown_, 1);
    specJump_ = kSpecJumpHints;
  } else if (command == "card" || command == "spec") {
    sidePane_ = command == "card" ? 1 : 0;
  } else if (command == "binder") {
    OpenHelp();
  } else if (StartsWith(command, "break")) {
    ToggleBreakpoint(ReadCommandNumber(command.substr(5)));
  } else {
    return false;
  }
  return true;
}

// Runs the player's firmware to just past the middle of the selected test's reference run, then
// sets the trace, the shown line and the message as for a paused run. If PrepareSession refuses,
// nothing changes.
void Bench::RunToHalf() {
  if (!PrepareSession()) return;
  const tb::Mission& ticket = RunTicket();
  const auto test = static_cast<std::size_t>(RunTest());
  // A test without a reference run counts as 0 ticks, which makes the stop below tick 1.
  const std::uint32_t referenceTicks = test < ticket.reference_runs.size() ? ticket.reference_runs[test].ticks : 0;
  // The added 1 lets at least one tick run. A reference of 100 ticks stops at 51, one of 1 tick at
  // 1; firmware that ends sooner leaves the loop through Ended().
  const std::uint64_t stop = referenceTicks / 2 + 1;
  while (!session_->Ended() && session_->Tick() < stop) StepTick();
  trace_.Follow(session_->Tick());
  nextLine_ = session_->CurrentLine();
  ShowLine(nextLine_);
  SetMessage("Paused at tick " + std::to_string(session_->Tick()) + ".", MessageKind::Plain);
}

// Queries about the coach call UpdateCoach first, because the prompt is derived from state that a
// preceding action may have changed since the last frame. Rectangles and grid cells are read as
// the last paint left them, so a layout query needs a paint after the action it checks.
bool Bench::AutomateQuery(std::string_view query) {
  if (StartsWith(query, "check:coach:")) {
    UpdateCoach();
    std::string name = "none";
    // Step n sits at index n - 1, so the order of kCoachNames must follow the prompt numbers in
    // bench_coach.cpp. Step 0 keeps "none".
    if (coachStep_ >= 1 && coachStep_ <= 10) name = kCoachNames[coachStep_ - 1];
    // The byte prompt carries its 0-based byte index in the name: "check:coach:byte2" holds while
    // the third transmitted byte is asked for.
    if (name == "byte") name += std::to_string(coachByte_);
    return query.substr(12) == name;
  }
  const std::shared_ptr<vx::ui::CodeEditor>& editor = shell()->editor();
  if (query == "check:trace") {
    // Looks for the lane's name in the painted main grid itself, at the top left cell of the trace
    // area, so it holds only if the trace was really drawn there and not covered.
    const CellGrid& grid = shell()->mainGrid();
    constexpr std::string_view kLane = "SPEC TX";
    if (trace_.area.width < 1 || trace_.area.height < 1) return false;
    // The whole name has to fit within the grid's columns; without this test the cell index would
    // run on into the next row.
    if (trace_.area.x < 0 || trace_.area.y < 0 || trace_.area.y >= grid.rows ||
        trace_.area.x + static_cast<std::int32_t>(kLane.size()) > grid.columns) {
      return false;
    }
    for (std::size_t i = 0; i < kLane.size(); ++i) {
      // Cells are stored row by row: in a grid of 80 columns, x = 2 and y = 10 start at cell 802.
      const std::size_t cell = static_cast<std::size_t>(trace_.area.y) * static_cast<std::size_t>(grid.columns) +
                               static_cast<std::size_t>(trace_.area.x) + i;
      if (cell >= grid.cells.size() || grid.cells[cell].codePoint != static_cast<std::uint32_t>(kLane[i])) return false;
    }
    return true;
  }
  if (query == "check:trace-input") return CheckTraceInput();
  if (query == "check:trace-now") {
    // A view change still waiting to be applied would leave start and the visible range out of
    // date.
    trace_.ApplyPending();
    // Tick() counts the ticks already executed, so the latest one is Tick() - 1: after 130 ticks
    // it is tick 129. Before the first tick, tick 0 has to be in view.
    const std::int64_t tick =
        session_ != nullptr && session_->Tick() > 0 ? static_cast<std::int64_t>(session_->Tick()) - 1 : 0;
    return tick >= trace_.start && tick < trace_.start + trace_.VisibleTicks();
  }
  if (query == "check:trace-restart") return CheckTraceRestart();
  if (query == "check:unlock") return CheckUnlock();
  if (query == "check:running") return running_;
  if (query == "check:wide") return wide_;
  if (query == "check:coach-next-line") {
    UpdateCoach();
    // Computes the insertion line apart from CoachInsertionLine, so the two can be compared: the
    // ghost line for an empty program, a final halt's own line, otherwise the line after the last
    // instruction.
    std::int32_t expected = ghostLine_;
    if (!program_.instructions.empty()) {
      const tb::Instruction& last = program_.instructions.back();
      expected = last.opcode == tb::kOpHalt ? last.line : last.line + 1;
    }
    // The last condition narrows this to firmware whose last instruction is on the ghost line, or
    // whose final halt is on the line below it. An empty program cannot satisfy it, as its
    // expected line is the ghost line itself.
    return coachLine_ >= 1 && coachLine_ == expected && coachLine_ == ghostLine_ + 1;
  }
  if (query == "check:coach-caret") {
    UpdateCoach();
    return coachStep_ == 1 && editor != nullptr && editor->CursorLine() == ghostLine_;
  }
  if (query == "check:coach-halt-line") {
    UpdateCoach();
    const auto top = static_cast<std::int64_t>(EditorTopLine());
    return coachStep_ == 4 && editor != nullptr && editor->CursorLine() == coachLine_ && coachLine_ > top &&
           coachLine_ <= top + textRect_.height;
  }
  if (query == "check:coach-key") {
    UpdateCoach();
    StatusInfo status;
    DescribeStatus(status);
    const auto highlighted =
        std::count_if(status.hints.begin(), status.hints.end(), [](const KeyHint& hint) { return hint.highlighted; });
    // Step 6 is the register prompt, the one step for which this check accepts a highlighted key.
    if (coachStep_ != 6) return highlighted == 0;
    // With the card hidden the prompt asks for F2, so exactly one key hint must stand out. With
    // the card in view no key does, and the register's own row must have been painted instead.
    if (!HasSize(cardRect_)) return highlighted == 1;
    const std::int32_t index = CoachRegisterIndex();
    return highlighted == 0 && index >= 0 && static_cast<std::size_t>(index) < inspector_.registerRows.size() &&
           HasSize(inspector_.registerRows[static_cast<std::size_t>(index)]);
  }
  if (query == "check:coach-focus") {
    UpdateCoach();
    return coachStep_ != 0 && !focusShown_;
  }
  if (query == "check:coach-ghost") {
    // The ghost text is compared with the first reference line without its indentation and without
    // regard to ASCII case.
    std::string_view first = LineOf(mission_->reference_source, 1);
    while (!first.empty() && (first.front() == ' ' || first.front() == '\t')) first.remove_prefix(1);
    return AsciiLower(ghostText_) == AsciiLower(first);
  }
  if (query == "check:coach-lines") {
    const CoachEntry* coach = shell()->FindCoachConst(ticketId_);
    // The firmware must equal the first entry of the coach's lines plus one line feed, character
    // for character.
    return coach != nullptr && !coach->lines.empty() && source_ == coach->lines.front() + "\n";
  }
  if (query == "check:readable") {
    const std::int64_t gap = trace_.minGap;
    // The smallest gap must cover at least three cells. Multiplying both sides avoids a division
    // that would round: with 1 cell for 4 ticks, a gap of 12 ticks holds (12 >= 12) and one of 11
    // does not. A gap of 0 means there is nothing to measure.
    return gap == 0 || static_cast<std::int64_t>(trace_.CellsPerStep()) * gap >= 3 * trace_.TicksPerStep();
  }
  if (query == "check:fail-fits") return CheckFailFits();
  if (query == "check:no-widow") return CheckNoWidow();
  if (query == "check:status-full") return CheckStatusFull();
  if (query == "check:silent-timeout") return CheckSilentTimeout();
  if (query == "check:silent-normal") return CheckSilentNormal();
  // Empty firmware without diagnostics is neither "ok" nor "error"; both queries answer false.
  if (query == "check:ok") return program_.Ok() && !program_.instructions.empty();
  if (query == "check:error") return !program_.Ok();
  return false;
}

// Drives zoom, cursor, scrolling, wheel and click through the Bench's own input handlers, as a
// player would, and compares the trace's state after each. The steps build on each other: each
// starts from the zoom and cursor that the one before has left.
bool Bench::CheckTraceInput() {
  const auto press = [this](std::uint32_t key, std::uint32_t modifiers) { OnKey(KeyPress(key, modifiers)); };
  trace_.FitAll();
  const std::int32_t z = trace_.zoom;
  press(Vk::Up, KeyMod::Alt);
  press(Vk::Up, KeyMod::Alt);
  // Two presses zoom in by two levels but stop at 0: from 5 the result is 3, from 1 it is 0.
  if (trace_.zoom != std::max(z - 2, 0)) return false;
  press(Vk::Down, KeyMod::Alt);
  // One level back out: from z = 5 the zoom was 3 and becomes 4; for z of 2 or less it was 0 and
  // becomes 1.
  if (trace_.zoom != (z - 2 > 0 ? z - 1 : 1)) return false;

  press(Vk::Up, KeyMod::Alt);
  press(Vk::Right, KeyMod::Alt);
  const std::int64_t cursor = trace_.focus;
  press(Vk::Left, KeyMod::Alt);
  // The step to the right first makes room for the step to the left, which must lower the cursor
  // again.
  if (cursor < 0 || trace_.focus >= cursor) return false;

  const std::int64_t first = trace_.start;
  // Scrolls towards the side that has room: a view starting after tick 0 can move left, one at
  // tick 0 only right.
  const std::uint32_t direction = first > 0 ? Vk::Left : Vk::Right;
  std::int32_t presses = 0;
  while (trace_.start == first) {
    // The count is tested before each press, so the loop gives up after exactly kScrollPressLimit
    // presses without a scroll.
    if (presses++ == kScrollPressLimit) return false;
    press(direction, KeyMod::Alt);
  }

  const vx::Point centre = TraceProbePoint(shell()->mainGrid(), trace_.area);
  const std::int32_t beforeWheel = trace_.zoom;
  // A wheel step of -1 must zoom out by one level, the same direction as Alt+Down.
  OnWheel(centre, -1.0f);
  if (trace_.zoom != beforeWheel + 1) return false;

  OnPointerDown(centre, PointerButton::Primary, 1);
  const bool cursorSet = trace_.focus >= 0;
  // The release goes to both the trace and the form, as the press may have started a drag in
  // either; a drag left open would react to the next pointer move.
  trace_.OnPointerUp();
  ApplyFormEvent(form_.OnPointerUp(centre, PointerButton::Primary));
  // Sets the trace up again for the run's test, so the probe's zoom and cursor do not carry over
  // into later checks.
  trace_.SetTest(RunTicket(), RunTest());
  ShowTraceCursorLine();
  return cursorSet;
}

// Checks that stepping after a finished run keeps the chosen zoom but brings the view back to the
// first tick. The result is held in a variable so that StopRun is reached on every path.
bool Bench::CheckTraceRestart() {
  bool holds = false;
  if (program_.Ok() && !program_.instructions.empty()) {
    RunToEnd();
    // Pending view changes are applied between the calls, so the zoom acts on the finished run's
    // view and the value read afterwards is the settled one.
    trace_.ApplyPending();
    trace_.Zoom(-1);
    trace_.ApplyPending();
    const std::int32_t zoom = trace_.zoom;
    Step();
    trace_.ApplyPending();
    if (session_ != nullptr) {
      // The latest executed tick, raised to 0 for a session that has not yet moved.
      const std::int64_t before = std::max<std::int64_t>(static_cast<std::int64_t>(session_->Tick()) - 1, 0);
      holds = trace_.zoom == zoom && trace_.start == 0 && before >= trace_.start &&
              before < trace_.start + trace_.VisibleTicks();
    }
  }
  StopRun();
  return holds;
}

// Works in two halves: first the painted buttons, tabs and panes must match the unlock stage, then
// the keys still locked at that stage are pressed and must change nothing in the snapshot. The
// first half needs a paint made at the current stage.
bool Bench::CheckUnlock() {
  Shell& host = *shell();
  const std::int32_t stage = host.UnlockStage();
  const bool first = stage >= 1;
  const bool second = stage >= 2;
  const auto shown = [this](std::uint32_t id) { return shownButtons_.count(static_cast<std::int32_t>(id)) != 0; };
  if (!shown(kRunItem) || !shown(kVerifyItem)) return false;
  if (shown(kResetItem) != first || shown(kStepItem) != first) return false;
  if (shown(kFastItem) != second || shown(kSpeedItem) != second) return false;
  // Test tabs must exist exactly from stage 1 on: with the stage reached, an empty list fails, and
  // before it a filled one does.
  if (HasSize(slotTabRects_[0]) != first || testTabRects_.empty() == first) return false;
  if (HasSize(zoomInRect_) != second) return false;
  // In the wide layout the card is painted exactly from stage 1 on. In the narrow one it may be
  // hidden at later stages because the side pane can show the specification, so there only a card
  // at stage 0 is wrong.
  if (wide_ ? HasSize(cardRect_) != first : (stage == 0 && HasSize(cardRect_))) return false;

  // The view is fitted before the first snapshot; done later, it would itself count as a change of
  // zoom.
  trace_.FitAll();
  const auto snapshot = [&] {
    return UnlockSnapshot{.helpPresses = helpPresses_,
                          .overlayOpen = !host.Overlays().empty(),
                          .cursor = trace_.focus,
                          .zoom = trace_.zoom,
                          .sidePane = sidePane_,
                          .selectedTest = selectedTest_,
                          .slot = slot_,
                          .running = running_,
                          .tick = session_ != nullptr ? static_cast<std::int64_t>(session_->Tick()) : -1,
                          .message = message_};
  };
  const UnlockSnapshot before = snapshot();
  const auto press = [this](std::uint32_t key, std::uint32_t modifiers) { OnKey(KeyPress(key, modifiers)); };
  // These keys open up at stage 1. Stage 0 also goes through the group below, so it presses both;
  // from stage 2 on nothing is pressed and the painted elements decide alone.
  if (stage == 0) {
    press(Vk::F1, 0);
    press(Vk::F6, 0);
    press(Vk::F2, 0);
    press(Vk::Letter('R'), KeyMod::Ctrl);
    press(Vk::Digit0 + 2, KeyMod::Ctrl);
    press(Vk::PageDown, KeyMod::Ctrl);
    press(Vk::Right, KeyMod::Alt);
    press(Vk::Left, KeyMod::Alt);
  }
  if (stage < 2) {
    press(Vk::F7, 0);
    if (!host.settings().vi_keys) press(Vk::F10, 0);
    press(Vk::Up, KeyMod::Alt);
    press(Vk::Down, KeyMod::Alt);
    OnWheel(TraceProbePoint(host.mainGrid(), trace_.area), 1.0f);
    // The event is sent directly because the button is not painted at these stages and so cannot
    // be clicked; the handler has to refuse it by itself.
    ApplyFormEvent(FormEvent{.id = kFastItem, .kind = FormEventKind::Activated});
  }
  return snapshot() == before;
}

// Builds the widest failure report this ticket could show, from sample sentences with the ticket's
// largest numbers and from real failing runs, and checks it at the painted message width. It must
// either fit the rows with a sound layout or be cut cleanly at the last one.
bool Bench::CheckFailFits() {
  if (messageWidth_ <= 0 || messageRowsMax_ <= 0) return false;
  const std::size_t tests = mission_->tests.size();
  const std::int32_t limit = mission_->max_ticks;
  // The two maxima may come from different reference runs, which makes the sample at least as wide
  // as any single run's numbers.
  std::size_t transmitted = 0;
  std::size_t hosted = 0;
  std::string widestLabel;
  for (const tb::ReferenceRun& run : mission_->reference_runs) {
    transmitted = std::max(transmitted, run.tx.size());
    hosted = std::max(hosted, run.host.size());
    for (std::string& label : tb::TransmitLabels(*mission_, run)) KeepWidest(widestLabel, std::move(label));
  }
  const std::size_t sum = transmitted + hosted;
  // The larger of the machine's rom value and the reference's line count serves as the widest line
  // number: 64 and 12 give "64".
  const std::string lines = std::to_string(std::max<std::int64_t>(
      mission_->machine.rom, static_cast<std::int64_t>(SourceLines(mission_->reference_source).size())));
  const std::string x = std::to_string(transmitted);
  const std::string h = std::to_string(hosted);
  const std::string t = std::to_string(limit);

  std::string widest;
  // Ticks are numbered from 0, so a limit of 2000 ends at tick 1999; the inner max keeps a limit
  // of 0 from giving -1.
  KeepWidest(widest, "Tick " + std::to_string(std::max(limit, 1) - 1) +
                         ": transmitted $55 ('U'), but the specification's transmission was already complete after " +
                         x + " bytes. Execution ran past the last line and started again at the first; halt stops "
                         "the card.");
  // The full count stands in both places, since a smaller number cannot be printed wider.
  KeepWidest(widest, "The test ended after " + x + " of " + x + " expected transmitted bytes. Next expected: $55 ('U') as " +
                         widestLabel + ". The card was waiting for a received byte at line " + lines + ".");
  KeepWidest(widest, "The test ended after the host received " + h + " of " + h +
                         " expected bytes. Next expected: $55 ('U'). The card was waiting for a received byte at line " +
                         lines + ".");
  KeepWidest(widest, "The test reached its limit of " + t +
                         " ticks before it finished. The card was waiting for the transmitter at line " + lines +
                         ". Next expected: $55 ('U') as " + widestLabel + ", after " + x + " of " + x +
                         " bytes transmitted.");
  // The largest count still below half of the expected bytes, the bound that CheckSilentNormal
  // tests: 14 expected give 6, and 13 also give 6.
  KeepWidest(widest, "Your program ran " + t + " ticks and produced " + std::to_string(sum > 0 ? (sum - 1) / 2 : 0) +
                         " of " + std::to_string(sum) + " expected bytes. Lines " + lines + " to " + lines +
                         " repeat, and the hout on line " + lines + " never runs.");
  // Messages from real failing runs join the samples, so a wording that the sentences above do not
  // cover still counts towards the width.
  ForEachDroppedLineFailure(*mission_, [&widest](const DroppedLineRun& run) {
    KeepWidest(widest, run.session->Failure().message);
  });

  const std::string count = std::to_string(tests);
  // The longest heading comes from a failure in the last test after all others passed: with 6
  // tests, "Verify: 5 of 6 passed. Test 6 of 6: FAIL."
  const std::string report = "Verify: " + std::to_string(tests > 0 ? tests - 1 : 0) + " of " + count +
                             " passed. Test " + count + " of " + count + ": FAIL. " + widest;
  const std::vector<std::string> rows = WrapBalancedParagraph(report, messageWidth_);
  bool holds = false;
  std::string verdictText;
  if (static_cast<std::int64_t>(rows.size()) <= messageRowsMax_) {
    std::string complaint;
    holds = CheckWrapLayout(report, messageWidth_, &complaint);
    verdictText = holds ? "in full" : "in full, " + complaint;
  } else {
    const std::string cut = ElideRow(rows[static_cast<std::size_t>(messageRowsMax_ - 1)], messageWidth_);
    // Decoded to whole characters, because the ellipsis takes three bytes in UTF-8 and back() on
    // the byte string would see just the last of them.
    const std::u32string points = Utf8ToUtf32(cut);
    // A clean cut fits the width, ends in an ellipsis and has no blank before it. The size test
    // comes first, as the index size() - 2 depends on it.
    holds = TextWidth(cut) <= messageWidth_ && points.size() >= 2 && points.back() == U'\u2026' &&
            points[points.size() - 2] != U' ' && points[points.size() - 2] != U'\t';
    verdictText = holds ? "cut: " + cut : "cut badly";
  }
  std::printf("smoke: %s worst failure %d columns: %zu rows of %d, %s\n", ticketId_.c_str(), TextWidth(report),
              rows.size(), messageRowsMax_, verdictText.c_str());
  // Standard output is fully buffered when it goes to a pipe or file; the flush lets the reader
  // see the line even if the program ends abruptly afterwards.
  std::fflush(stdout);
  return holds;
}

// Runs the wrap layout check on the coach prompt and the message at the painted width, stopping at
// the first text that fails and printing its complaint.
bool Bench::CheckNoWidow() {
  UpdateCoach();
  if (messageWidth_ <= 0) return false;
  for (const std::string* text : {&coachPrompt_, &message_}) {
    std::string complaint;
    if (!CheckWrapLayout(*text, messageWidth_, &complaint)) {
      std::printf("no-widow: %s at %d: %s\n", ticketId_.c_str(), messageWidth_, complaint.c_str());
      std::fflush(stdout);
      return false;
    }
  }
  return true;
}

bool Bench::CheckStatusFull() {
  UpdateCoach();
  if (messageWidth_ <= 0) return false;
  const std::size_t now = WrapMessage(messageWidth_, message_, MessageBreaks::KeepLines).size();
  // The sample is measured next to the current message, so a short message cannot hide that the
  // rows are too few for a long one.
  const std::size_t worst = WrapBalancedParagraph(kStatusSample, messageWidth_).size();
  // Raised to 0 before the cast; a negative row count would turn into a huge unsigned one and let
  // everything fit.
  const auto room = static_cast<std::size_t>(std::max(messageRowsMax_, 0));
  if (now <= room && worst <= room) return true;
  std::printf("status-full: width %d room %d now %zu worst %zu\n", messageWidth_, messageRowsMax_, now, worst);
  std::fflush(stdout);
  return false;
}

// Replaces the firmware with a one-line endless loop on the ghost line, runs it and checks the
// explanation and its fit. The player's text and run are not put back afterwards.
bool Bench::CheckSilentTimeout() {
  if (messageWidth_ <= 0 || messageRowsMax_ <= 0 || ghostLine_ <= 0 || mission_->tests.empty()) return false;
  // The text carries its own line feed because ComposeWithGhostLine inserts it as it is.
  SetEditorText(ComposeWithGhostLine("spin:   jmp spin\n"));
  RunToEnd();
  UpdateCoach();
  if (session_ == nullptr || !session_->Ended()) return false;
  // Some tests fail an idle program before the tick limit. The session's own message then has to
  // stay, so the check turns round and requires that the explanation is absent.
  if (!EndedAtTickLimit(*session_)) {
    std::printf("smoke: %s tick limit: another FAIL first, the core's kept: %s\n", ticketId_.c_str(), message_.c_str());
    std::fflush(stdout);
    return !Contains(message_, kSilentMarker);
  }
  // Only this part of the explanation is compared. The words after "never " depend on what the
  // ticket expects and are left open.
  const std::string core = std::string(kSilentMarker) + std::to_string(mission_->max_ticks) +
                           " ticks without producing output. Line " + std::to_string(ghostLine_) + " repeats and never ";
  // The same message behind the heading of a failed verification has to fit the same rows,
  // although it is longer.
  const std::string full = "Verify: 0 of " + std::to_string(mission_->tests.size()) + " passed. " + message_;
  const std::size_t messageRows = WrapMessage(messageWidth_, message_, MessageBreaks::KeepLines).size();
  const std::size_t fullRows = WrapLines(full, messageWidth_).size();
  std::string complaint;
  // The second layout is tried only after the first passed, so the complaint names the first text
  // that failed. The verdict below is read from the complaint, which must therefore stay empty on
  // success.
  if (CheckWrapLayout(message_, messageWidth_, &complaint)) CheckWrapLayout(full, messageWidth_, &complaint);
  const auto room = static_cast<std::size_t>(messageRowsMax_);
  const bool holds = Contains(message_, core) && messageRows <= room && fullRows <= room && complaint.empty();
  std::printf("smoke: %s tick limit: %zu and %zu rows of %d at %d%s%s: %s\n", ticketId_.c_str(), messageRows, fullRows,
              messageRowsMax_, messageWidth_, complaint.empty() ? "" : ", ", complaint.c_str(), message_.c_str());
  std::fflush(stdout);
  return holds;
}

// Checks the other side of the timeout explanation: a passing run must not get it, and among the
// failing runs with one line left out, exactly those that reach the tick limit with less than half
// of the expected bytes must.
bool Bench::CheckSilentNormal() {
  if (messageWidth_ <= 0 || messageRowsMax_ <= 0 || mission_->tests.empty()) return false;
  // Puts the reference firmware into the editor and runs it to its end, so session_ and message_
  // describe a solved ticket.
  CoachProgress("solved-run");
  bool holds = session_ != nullptr && session_->Ended() && session_->Outcome() == tb::RunOutcome::Passed &&
               !Contains(message_, kSilentMarker);
  std::int32_t plain = 0;
  std::int32_t coreKept = 0;
  std::int32_t busyKept = 0;
  const std::string count = std::to_string(mission_->tests.size());
  const auto room = static_cast<std::size_t>(messageRowsMax_);
  ForEachDroppedLineFailure(*mission_, [&](const DroppedLineRun& run) {
    const tb::ReferenceRun& reference = mission_->reference_runs[static_cast<std::size_t>(run.test)];
    const std::string explanation = DescribeFailure(*mission_, reference, *run.session, *run.program, *run.history);
    const bool atLimit = EndedAtTickLimit(*run.session);
    // Doubling avoids the rounding of a division: of 14 expected bytes, 6 count as few (12 < 14)
    // and 7 do not. With nothing expected the test is false.
    const bool fewBytes = 2 * ProducedBytes(*run.session) < ExpectedBytes(reference);
    // An empty explanation means that the session's own failure message is kept. That is right for
    // a failure before the limit and for a busy timeout, but a timeout with few bytes fails the
    // check.
    if (explanation.empty()) {
      if (!atLimit) {
        ++coreKept;
        return;
      }
      ++busyKept;
      if (fewBytes) holds = false;
      return;
    }
    ++plain;
    // The 0-based test index doubles as the number of tests passed before it: index 2 of 6 reads
    // "2 of 6 passed. Test 3 of 6".
    const std::string full = "Verify: " + std::to_string(run.test) + " of " + count + " passed. Test " +
                             std::to_string(run.test + 1) + " of " + count + ": FAIL. " + explanation;
    const std::size_t rows = WrapLines(full, messageWidth_).size();
    std::string complaint;
    const bool laidOut = CheckWrapLayout(full, messageWidth_, &complaint);
    // Failures are recorded without leaving the loop, so one query prints every dropped line that
    // went wrong.
    if (!atLimit || !fewBytes || rows > room || !laidOut) {
      std::printf("smoke: %s tick limit wrong after dropping line %d: %s%s%s\n", ticketId_.c_str(), run.line,
                  full.c_str(), complaint.empty() ? "" : " ", complaint.c_str());
      holds = false;
    }
  });
  std::printf("smoke: %s tick limit: PASS kept; %d plain, %d core kept, %d busy kept\n", ticketId_.c_str(), plain,
              coreKept, busyKept);
  std::fflush(stdout);
  return holds;
}

}  // namespace Vesk
