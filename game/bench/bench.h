// The Bench, the screen on which the player edits, runs and verifies the
// firmware of one ticket: its record, its lifecycle with the three firmware
// slots of a ticket and autosave, its layout and painting with the
// SPEC and FIRMWARE panes, its pointer input, and the failure
// explanations (which take everything they read as arguments). This header
// is private to game/bench; other folders reach the Bench only through
// MakeBench (make_bench.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "card/inspection/final_inspection.h"
#include "card/isa/isa.h"
#include "card/run/verifier.h"
#include "game/bench/card_inspector.h"
#include "game/bench/run_history.h"
#include "game/bench/trace_view.h"
#include "game/screen/form.h"
#include "game/screen/list_scroll.h"
#include "game/screen/screen.h"
#include "game/textmode/cell_grid.h"

namespace tb {
struct Campaign;
struct Mission;
struct Program;
struct ReferenceRun;
class Session;
struct TicketProgress;
}  // namespace tb

namespace Vesk {

struct CoachEntry;

// Seconds after the last edit at which a dirty source is saved.
inline constexpr double kAutosaveDelay = 0.8;
// The status line's word when a paste gave up on another program that did
// not hand its clipboard over in time.
inline constexpr const char* kPasteTimedOutToast =
    "Paste abandoned: the program holding the clipboard did not hand it over in time.";
// Seconds a failed firmware write waits before it is tried again.
inline constexpr double kSaveRetryDelay = 5.0;
// Seconds of Bench clock that must pass between two key clicks.
inline constexpr double kKeyClickGap = 0.03;

// One row of the SPEC pane (the ticket as the player reads it).
struct SpecRow {
  std::string text;  // at most the pane width in code points (links: width - 2)
  std::uint32_t kind = 0;  // SpecRowKind
  std::uint32_t item = 0;  // form item id of links (200 + i) and the hint button (100 + i), else 0

  friend bool operator==(const SpecRow&, const SpecRow&) = default;
};

// A test's result since the last verify or since the Bench was entered.
enum class TestStatus : std::int32_t { NotRun = -1, Failed = 0, Passed = 1 };

enum class SpecRowKind : std::uint32_t { Text = 0, Heading = 1, Fact = 2, BinderLink = 3, HintButton = 4, Client = 5 };

// The rows of the SPEC pane for a pane `width` cells wide: client,
// ticket text, card facts, reference and best figures, tips with binder
// links, and the hints up to the first one not yet revealed. `entry` is the
// ticket's progress entry (null when it has none). tipsRow and hintsRow get
// the index of the "Tips" and "Hints" heading rows, -1 when absent.
std::vector<SpecRow> BuildSpecRowsFor(const tb::Mission& ticket, const tb::Campaign& campaign,
                                      const tb::TicketProgress* entry, std::uint32_t hintsShown,
                                      std::uint32_t width, std::int32_t& tipsRow, std::int32_t& hintsRow);

// How WrapMessage breaks a text: at its own line breaks and then to the
// width, or as one balanced paragraph.
enum class MessageBreaks : std::uint8_t { KeepLines, Balanced };

// Whether a message is shown as a failure.
enum class MessageKind : std::uint8_t { Plain = 0, Failure = 1 };

// The rows of a text broken as one balanced paragraph (its own line breaks
// taken as blanks) at the width.
std::vector<std::string> WrapBalancedParagraph(std::string_view text, std::int32_t width);

// The interface is the public part: the Screen operations through which the
// Shell drives the Bench (lifecycle, painting, input, status, automation),
// the player's actions on slots, the editor text and the run, and the text
// helpers and failure explanations, which keep no state. The record, the
// layout and the steps those operations take are private; the tests reach
// them through BenchTestAccess (tests/game/bench/bench_stage.h).
class Bench : public Screen {
 public:
  // Stores the shell and the id and looks the ticket up; nothing is read
  // from disk until Enter.
  Bench(Shell& shell, std::string_view ticketId);
  ~Bench() override;

  // Loads the ticket's slot, hooks the shared editor and names the ticket
  // in the presence text. Nothing at all for an unknown ticket.
  void Enter() override;
  // Saves a dirty source, unhooks the editor and clears its run markers.
  void Leave() override;
  // Housekeeping: clock, editor focus, cursor settling and autosave.
  void Update(double seconds) override;
  // Lays the area out and draws the SPEC, FIRMWARE, CARD and LINE panes,
  // rebuilding the form and every rectangle the input handlers read.
  void Paint(Painter& painter) override;
  // The coach's ghost text and pointing marks over the painted editor.
  void PaintAboveEditor(Painter& painter) override;
  // Clicks on the form, slot and test tabs, zoom controls, gutter, the SPEC
  // scroll bar, the trace and the editor; primary button only.
  bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) override;
  bool OnPointerMove(vx::Point position) override;
  bool OnPointerUp(vx::Point position, PointerButton button) override;
  bool OnWheel(vx::Point position, float notches) override;
  // The text rectangle in pixels when it spans at least one cell each way;
  // while the editor's find bar is open, its top drops by the part of a row
  // that the bar leaves, so that the lines stay on the cell rows.
  vx::Rect EditorRect() const override;
  bool ClearsStatusHint() const override { return false; }
  // 5 while celebrating, 3 while running or verifying, else 2.
  Cue MusicCue() const override;
  // 0 while a run or verify steps, the editor is being placed or settles;
  // else the time to the autosave or to the end of the inspector's
  // highlights, whichever comes first (infinity when neither is pending).
  double NextChangeIn() const override;
  const char* Name() const override { return "bench"; }
  // The panels have the keyboard: the key map, Esc, Tab, the spec pane's
  // pages, else the form. Always taken.
  bool OnKey(const vx::ui::KeyEvent& event) override;
  void OnGamepad(std::uint32_t pressed, const GamepadState& state, double seconds) override;
  // Title "BENCH", the Board and ticket menu entries, the key hints.
  void DescribeStatus(StatusInfo& status) override;
  // One automation command or "check:" query of the diagnostic modes:
  // true when the command was known and carried out, or the query holds.
  // Everything answers false without a ticket.
  bool Automate(std::string_view command) override;

  // ---- The player's actions: slots, editing, run control ----
  // Saves, then opens another slot (below 3 and not the current one) with a
  // sound and a message; nothing otherwise.
  void SwitchFirmwareSlot(std::uint32_t slot);
  // Writes a dirty source to its slot file (Shell::SaveFirmware, when the
  // Shell keeps files) and records the slot. `dirty_` is cleared only by a
  // successful write; a failed one keeps it, the Shell's notice says why,
  // and it is tried again after kSaveRetryDelay. True when the source was
  // written.
  bool SaveIfChanged();
  // Gives the editor the text (no undo step), then OnEditorTextChanged.
  void SetEditorText(std::string_view text);
  void StartRun();
  void PauseRun();
  // Runs until one instruction has executed (or the test ended).
  void Step();
  // Runs the selected test to its end at once, ignoring breakpoints.
  void RunToEnd();
  // Discards the run: no session, no tick record, no run markers.
  void StopRun();
  // Selects a test (clamped into the deck); nothing when already selected.
  void SelectTest(std::int32_t index);
  // Verifies the whole deck and starts revealing the verdicts.
  void StartVerify();
  void SetRunSpeed(std::int32_t speed);
  // Adds or removes the breakpoint on a 1-based source line.
  void ToggleBreakpoint(std::int32_t line);

  // ---- Text helpers and failure explanations: everything they read is an
  // argument ----
  // The row shortened to fit `width` cells with a closing U+2026.
  static std::string ElideRow(std::string_view row, std::int32_t width);

  // What the sentence builders of one explanation share.
  struct FailureContext {
    std::string s1;  // how long the program ran and how much it produced
    std::string s2;  // "Line 4 repeats" or "Lines 3 to 9 repeat"
    bool single = false;  // one line repeats
    std::int32_t lo = 0;  // smallest and largest recent line
    std::int32_t hi = 0;
    std::set<std::int32_t> recentLines;  // lines (at least 1) of the last ticks
    const tb::Program* program = nullptr;
  };

  // A plain-language explanation of a test that ran into its tick limit
  // while producing less than half of the expected bytes: how much it
  // produced, which lines kept repeating in the last 400 ticks, and which
  // needed instruction never ran. Empty when none applies (any other failure,
  // a run that has not ended or passed, enough output); the caller then shows
  // the session's own verdict. program is the program the session runs.
  static std::string DescribeFailure(const tb::Mission& ticket, const tb::ReferenceRun& reference,
                                     const tb::Session& session, const tb::Program& program,
                                     const RunHistory& history);
  // s1 + " " + s2 + " and never run(s) " + mnemonic + ".".
  static std::string DescribeNeverRuns(const FailureContext& context, std::string_view mnemonic);
  // Names the first instruction with that opcode inside the repeating lines
  // that did not run; without one, DescribeNeverRuns.
  static std::string DescribeSkippedInstruction(const FailureContext& context, std::uint8_t opcode,
                                                std::string_view mnemonic);

 private:
  friend struct BenchTestAccess;

  // ---- Lifecycle, editing and run steps ----
  // Makes `slot` current and loads it: the player's slot file when the Shell
  // keeps files and the file reads, else the starter firmware preceded
  // by the coaching lines. Assembles and drops any run.
  void LoadFirmwareSlot(std::uint32_t slot);
  // While the player has not typed since the last save or load and nothing
  // runs: when another program changed the slot's file, its version becomes
  // the editor's text (Shell::TakeChangedFirmware) as one undoable edit.
  void TakeChangedFirmware();
  // Notes the current slot as the ticket's in the progress; it reaches the
  // file with the next progress save.
  void KeepSlotInProgress();
  // Takes a changed editor text: dirty, autosave time, key click,
  // assembly, and any run or verify dropped.
  void OnEditorTextChanged(std::string_view text);
  void SetMessage(std::string_view text, MessageKind kind);
  // Scrolls the editor so that the cursor's line is within the text rows.
  void KeepCursorVisible();
  // The 0-based index of the first editor line in view.
  std::uint32_t EditorTopLine() const;
  // Where the editor's lines lie on the text rows, the find bar (which
  // pushes the text down) included: the 1-based
  // line across the middle of text row `row` (0 the text area's top row),
  // 0 for a row under the find bar. Rows past the text give lines past it.
  std::int32_t LineAtTextRow(std::int32_t row) const;
  // The text row that LineAtTextRow answers with the 1-based `line`, -1
  // when no row of the text area does.
  std::int32_t TextRowOfLine(std::int32_t line) const;
  // Where the editor's viewport starts below the text area's top (the find
  // bar) and how far it is scrolled, both in text rows; `known` false
  // without an editor, text rows or a placed viewport.
  struct EditorRows {
    bool known = false;
    double barRows = 0;
    double scrollRows = 0;
  };
  EditorRows MeasureEditorRows() const;
  // Assembles the source, puts the diagnostics on their lines and sets the
  // message (left alone during a verify).
  void Assemble();
  // Makes sure a live session of the selected test exists (a paused one is
  // kept); false, with sound and message, for a program that cannot run.
  bool PrepareSession();
  // Advances a running session by the run speed; pauses on breakpoints.
  void AdvanceRun(double seconds);
  // Reveals verdicts at the pace of the motion setting and ends the verify.
  void AdvanceVerify(double seconds);
  void ReportRunEnd();
  void ReportFailure(const std::string& prefix);
  // "Test 2 of 6".
  std::string TestLabel() const;
  // Marks a line as the editor's current and only marked line; 0 clears.
  void ShowLine(std::int32_t line);
  // Shows the line that ran at the trace cursor's tick, else nextLine.
  void ShowTraceCursorLine();
  // Hands the session's new trace events to the line voice (or only counts
  // them when not audible).
  void PlayLineEvents(bool audible);
  // One tick with its history, for automation.
  void StepTick();
  // Acts on an event of the run panel and ticket pane's form.
  void ApplyFormEvent(const FormEvent& event);
  // ---- The final inspection (bench_inspection.cpp) ----
  // After every test of the deck passed, Verify runs the ticket's stress
  // deck on the program (on a worker thread, while the verdicts are
  // revealed); a failed case keeps the ticket open and shows as one more
  // row of the test list, after the numbered tests, which runs that case.
  // Whether the selected row is the inspection's (one past the last test).
  bool InspectionSelected() const;
  // What a session of the selected row runs: the failing case of the
  // inspection deck on the inspection's row, else the ticket's test.
  const tb::Mission& RunTicket() const;
  std::int32_t RunTest() const;
  // The rows of the test list: the tests, and the inspection's row once an
  // inspection has failed on this Bench.
  std::int32_t TestRows() const;
  // Starts the inspection of the program when the verdict passes every test.
  void StartInspection();
  // At the end of a reveal that passed every test: false while the
  // inspection still runs; then true when it passed (the caller ships),
  // else false after selecting the failing case, replaying it and
  // reporting it.
  bool InspectionPasses();
  // Closes the ticket after a fully passing verify: records the solve and
  // the best scores, keeps the firmware, grants achievements and pushes the
  // Results overlay.
  void Ship();

  // ---- Layout, painting and pointer ----
  // A primary press: true when it fell on a control (a form item, a slot or
  // test tab, a zoom control, the gutter, the SPEC scroll bar, the trace);
  // a press in the FIRMWARE pane focuses the editor and answers false.
  bool PressControl(vx::Point position, std::uint32_t clickCount);
  // Splits the area into the SPEC, FIRMWARE, CARD and LINE panes by width
  // and unlock stage; sets wide and referenceEditorWidth.
  void Layout(const CellRect& area);
  std::vector<SpecRow> BuildSpecRows(std::uint32_t width, std::int32_t& tipsRow, std::int32_t& hintsRow) const;
  // BuildSpecRows through specRows: the rows are wrapped again only when the
  // width or something they show changes, not on every paint.
  const std::vector<SpecRow>& CachedSpecRows(std::uint32_t width, std::int32_t& tipsRow, std::int32_t& hintsRow);
  void PaintSpecPane(Painter& painter, const BoxStyle& palette);
  // Scrolls the SPEC pane of `height` rows so that the newest revealed hint
  // and the button after it are in view.
  void ScrollToNewestHint(const std::vector<SpecRow>& rows, std::int32_t hintsAnchor, std::int32_t height);
  // The LINE box with the test tabs and zoom controls; sets traceRect.
  void PaintTimeline(Painter& painter, const BoxStyle& palette);
  // The FIRMWARE box: slot tabs, assembly status, ROM count, gutter, rule,
  // message rows, run buttons and the speed slider.
  void PaintRunPanel(Painter& painter, const BoxStyle& palette);
  // The coach prompt's rows (while coaching) followed by the text's rows.
  std::vector<std::string> WrapMessage(std::int32_t width, std::string_view text, MessageBreaks breaks) const;
  // Line feeds in the source plus one (counted when the source changes).
  std::int32_t EditorLineCount() const { return sourceLines_; }
  // Pointing marks on the first row of rect: colours swapped (classic) or a
  // highlight panel (modern).
  void MarkCells(Painter& painter, const CellRect& rect);
  // Like MarkCells, but takes the colours of the first non-blank cell.
  void MarkCellsSolid(Painter& painter, const CellRect& rect);

  // ---- Keys, controller, vi commands and status hints ----
  // The key map shared by the editor's key hook and the panels. A key of the
  // map whose unlock stage is not reached is still taken and does nothing.
  // False for keys outside the map (and F2 in the wide layout).
  bool HandleBenchKey(const vx::ui::KeyEvent& event);
  // The editor's key hook: the vi ":" line's Enter and Backspace, Esc when
  // the editor has no use for it, the return click, then the key map.
  bool OnEditorKey(const vx::ui::KeyEvent& event);
  // A vi ":" command without its colon: w, wq, x, q, r, run, verify, help,
  // h; anything else toasts an alert naming it.
  void RunViCommand(std::string_view text);
  // F1: the ticket's first binder page ("lc1" without one).
  void OpenHelp();
  // Marks the source dirty and saves it; toasts "Firmware saved." when the
  // file was written, or in a run that keeps no files by design (self-test
  // and capture). False after a failed write, whose notice then stands, and
  // while saving is off.
  bool SaveNow();

  // ---- Coaching ----
  // Rebuilds the coach prompt from the firmware, the run and the ticket's
  // coach entry; none while running or verifying, or when coaching is off,
  // the ticket has no entry or the selected test no reference run. A new
  // prompt number shows the form's focus mark hidden again.
  void UpdateCoach();
  // Chooses the prompt; the first rule that applies wins.
  void CoachHint(const CoachEntry& coach);
  void SetCoachPrompt(std::int32_t step, std::string text, std::int32_t line);
  // The player is still typing the ghost text on the ghost line (in any
  // case) and nothing else of the program lies elsewhere.
  bool IsTypingGhost() const;
  // Runs the program on the selected test against its reference and notes
  // how many expected bytes it sends, whether it passes and the line of a
  // wrong byte's tx; the result is kept until the source or test changes.
  void AnalyseCoachTest(const tb::ReferenceRun& reference);
  // The line the byte and halt prompts ask to write on.
  std::int32_t CoachInsertionLine(bool bytePrompt) const;
  // The coach entry's register as 0..3 for a to d; -1 for none.
  std::int32_t CoachRegisterIndex() const;
  // The loaded text with its ghost line replaced by `text`.
  std::string ComposeWithGhostLine(std::string_view text) const;
  // Puts the firmware into a named coaching stage ("first", "first-run",
  // "first-step", "byte", "halt", "ready", "verify", "solved", "solved-run",
  // "test2", or any other name for the expected bytes without a halt).
  void CoachProgress(std::string_view stage);

  // ---- Automation ----
  bool AutomateAction(std::string_view command);
  bool AutomateQuery(std::string_view query);
  // Runs the selected test to just past half of its reference run's ticks
  // and pauses there.
  void RunToHalf();
  // The trace view answers its keys, the wheel and a click as the player
  // would see; false at the first reaction that differs.
  bool CheckTraceInput();
  // After a run to the end, a step starts the test again at tick 0 with the
  // zoom kept. The run is discarded afterwards.
  bool CheckTraceRestart();
  // Every control gated by the unlock stage is shown exactly when the stage
  // allows it, and the gated keys change nothing.
  bool CheckUnlock();
  // The worst failure report of the ticket fits the message rows, in full
  // or cut with an ellipsis; prints one line.
  bool CheckFailFits();
  // Neither the coach prompt nor the message wraps with a widow.
  bool CheckNoWidow();
  // The current message and a long sample failure fit the message rows.
  bool CheckStatusFull();
  // A firmware that spins on the ghost line gets the silent tick-limit
  // explanation, and it fits; prints one line.
  bool CheckSilentTimeout();
  // Only silent runs of the reference firmware with one line left out get
  // the silent explanation; prints a summary line.
  bool CheckSilentNormal();

  // ---- The record ----
  std::string ticketId_;
  const tb::Mission* mission_ = nullptr;  // null for an unknown ticket
  std::uint32_t slot_ = 0;
  std::string source_;
  tb::Program program_;
  // Counted by Assemble, once per change of the source, for the paints: the
  // source's lines, and the ROM lines it takes (the assembled instructions,
  // or the instruction lines when it has errors).
  std::int32_t sourceLines_ = 1;
  std::int64_t romLines_ = 0;
  std::int32_t selectedTest_ = 0;
  std::unique_ptr<tb::Session> session_;
  // One card state and one source line per tick the session executed.
  RunHistory history_;
  TraceView trace_;
  CardInspectorState inspector_;
  bool running_ = false;
  double runCarry_ = 0;
  std::uint64_t voicedEvents_ = 0;
  double lastVoiceTime_ = 0;
  bool verifying_ = false;
  double verifyClock_ = 0;
  std::uint64_t verifyShown_ = 0;
  tb::DeckResult verdict_;
  std::vector<TestStatus> testStatus_;  // one per test
  std::string message_;
  bool messageIsFailure_ = false;
  std::uint32_t hintsShown_ = 0;
  std::set<std::int32_t> breakpoints_;
  bool dirty_ = false;
  double autosaveAt_ = 0;
  double clock_ = 0;
  double celebrateUntil_ = 0;  // Shell clock
  bool focusEditorPending_ = false;
  double lastClickAt_ = 0;
  // Layout and pane state.
  bool wide_ = true;
  std::int32_t referenceEditorWidth_ = 0;
  std::uint8_t sidePane_ = 0;
  // A scroll of the SPEC pane asked for at its next paint: 0 none,
  // kSpecJumpNotes, kSpecJumpHints or kSpecJumpNewHint.
  std::int32_t specJump_ = 0;
  static constexpr std::int32_t kSpecJumpNotes = -2;
  static constexpr std::int32_t kSpecJumpHints = -3;
  // The hint just revealed, with the button of the next one, into view.
  static constexpr std::int32_t kSpecJumpNewHint = -4;
  // The run panel's and ticket pane's items; cells of 9 by 18.
  Form form_;
  ListScroll specScroll_;
  CellRect specRect_;
  CellRect editorRect_;
  CellRect cardRect_;
  CellRect lineRect_;
  CellRect traceRect_;
  CellRect zoomInRect_;
  CellRect zoomOutRect_;
  CellRect wholeRect_;
  // The firmware pane: its text rows, line-number gutter and slot tabs.
  CellRect textRect_;
  CellRect gutterRect_;
  std::array<CellRect, 3> slotTabRects_{};
  // The line the card executes next (editor current and marked line); 0 none.
  std::int32_t nextLine_ = 0;
  std::vector<CellRect> testTabRects_;
  struct SpecLink {
    std::int32_t id = 0;  // form item id
    CellRect rect;
  };
  std::vector<SpecLink> specLinks_;
  // The SPEC pane's rows as last built and what they were built from.
  struct SpecRowsKey {
    const tb::Mission* mission = nullptr;
    std::uint32_t width = 0;
    std::uint32_t hintsShown = 0;
    bool solved = false;
    std::uint32_t bestTicks = 0;
    std::int32_t bestLines = 0;
    std::size_t binderPages = 0;  // the Shell adds and removes a page of its own
    friend bool operator==(const SpecRowsKey&, const SpecRowsKey&) = default;
  };
  struct SpecRowsCache {
    bool built = false;
    SpecRowsKey key;
    std::vector<SpecRow> rows;
    std::int32_t tipsRow = -1;
    std::int32_t hintsRow = -1;
  };
  SpecRowsCache specRows_;
  bool hasPointerCell_ = false;  // pointerCell holds a cell
  CellPoint pointerCell_;
  std::set<std::int32_t> shownButtons_;  // ids of the run controls shown
  std::string statusHint_;
  std::uint32_t savedFocus_ = 0;
  std::uint32_t helpPresses_ = 0;  // F1 presses that opened the help page
  std::map<std::int32_t, CellRect> buttonRects_;  // id to rectangle
  std::int32_t messageWidth_ = 0;
  std::int32_t messageRowsMax_ = 0;
  bool speedOnRule_ = false;  // the speed slider sits on the rule under the editor
  std::int32_t editorRows_ = 0;
  std::int32_t editorSettle_ = 0;      // frames left for the editor to settle
  float editorSettleHeight_ = 0;       // the viewport height noted with it
  // Coach prompt: its number (1 to 10, 0 none), source line (0 none), the
  // expected transmitted byte it is about (-1 none) and its text.
  std::int32_t coachStep_ = 0;
  std::int32_t coachLine_ = 0;
  std::int32_t coachByte_ = -1;
  std::string coachPrompt_;
  std::string failureExplanation_;  // of the last failed run
  // Coach state.
  std::string loadedText_;  // the text the slot opened with
  std::int32_t ghostLine_ = 0;
  std::string ghostText_;
  std::string analysedSource_;
  std::int32_t analysedTest_ = -1;
  std::uint32_t bytesDone_ = 0;
  std::int32_t nextByteLine_ = 0;
  bool analysedPasses_ = false;
  bool focusShown_ = false;
  std::int32_t lastCoachStep_ = 0;
  // The final inspection: the running one, the ticket's stress deck once
  // made, whether its row is in the test list, that row's status and the
  // case it runs (the one that failed).
  tb::FinalInspection inspection_;
  std::shared_ptr<const tb::Mission> inspectionDeck_;
  bool inspectionShown_ = false;
  TestStatus inspectionStatus_ = TestStatus::NotRun;
  std::int32_t inspectionCase_ = -1;
  // When a failed firmware write is tried again (Bench clock).
  double saveRetryAt_ = 0;
  // When the slot's file is next looked at for another program's change
  // (Bench clock).
  double outsideCheckAt_ = 0;
};

}  // namespace Vesk
