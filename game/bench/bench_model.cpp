// The Bench's construction and lifecycle: entering and leaving with the
// shared editor's hookup, the three firmware slots of a ticket with loading,
// switching and autosave, the editor rectangle, the music cue and keeping
// the editor's cursor in view.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/utf.h"
#include "card/assembler/assembler.h"
#include "card/content/player_files.h"
#include "card/run/session.h"
#include "game/bench/bench.h"
#include "game/bench/bench_items.h"
#include "game/bench/card_editor_setup.h"
#include "game/bench/make_bench.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/text.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk {
namespace {

// Keeps one ticket's firmware text in step between the shell's stored slots, source_ and the
// editor that the shell owns. Enter loads a slot first and then hooks the editor's callbacks to
// this Bench; Leave saves and unhooks them. An edit arrives in OnEditorTextChanged, which marks
// the text dirty, assembles it and drops the run, and Update writes it once the autosave delay has
// passed. Update also drives a run or a verification frame by frame. The row helpers near the end
// turn editor lines into cell rows and back, using one shared measurement of scroll and find bar.
constexpr float kKeyClickGain = 0.8f;

// The 1-based number of the first line holding nothing but blanks and tabs,
// or 0 when every line has something else.
std::int32_t FirstBlankLine(std::string_view text) {
  std::int32_t line = 1;
  bool blank = true;
  for (char c : text) {
    if (c == '\n') {
      if (blank) return line;
      ++line;
      // A newline opens another line, so text ending in one has an empty last line: "a\n" gives 2.
      blank = true;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      blank = false;
    }
  }
  // The last line has no newline to close it and is judged here. Empty text therefore gives 1.
  return blank ? line : 0;
}

// The number of the shift whose ticket list holds the id, else the ticket's
// own shift.
std::int32_t ShiftOfTicket(const tb::Campaign& campaign, const tb::Mission& ticket) {
  for (const tb::Shift& shift : campaign.shifts) {
    if (std::find(shift.missions.begin(), shift.missions.end(), ticket.id) != shift.missions.end()) {
      return shift.number;
    }
  }
  return ticket.shift;
}

}  // namespace

std::unique_ptr<Screen> MakeBench(Shell& shell, std::string_view ticketId) {
  return std::make_unique<Bench>(shell, ticketId);
}

// The lookup may give null. LoadFirmwareSlot and Assemble assert that mission_ is set, so their
// callers check it first.
Bench::Bench(Shell& shell, std::string_view id)
    : Screen(&shell), ticketId_(id), mission_(shell.campaign().FindMission(id)) {}

Bench::~Bench() = default;

void Bench::Enter() {
  if (mission_ == nullptr) return;
  Shell& host = *shell();
  const auto entry = host.progress().tickets.find(ticketId_);
  std::uint32_t first = 0;
  hintsShown_ = 0;
  if (entry != host.progress().tickets.end()) {
    // Progress may hold numbers outside the range: with three slots a stored 7 opens index 2 and a
    // stored -1 opens index 0.
    first = static_cast<std::uint32_t>(std::clamp(entry->second.slot, 0, tb::kFirmwareSlots - 1));
    hintsShown_ = static_cast<std::uint32_t>(std::max(entry->second.hints, 0));
  }
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();
  if (editor != nullptr) {
    ConfigureEditor(*editor, mission_);
    editor->SetDiagnostics({});
  }
  // Loading comes before the callbacks are hooked up, so that filling the editor is not taken for
  // typing.
  LoadFirmwareSlot(first);
  // One status for each of the ticket's tests; the final inspection keeps its result apart, in
  // inspectionStatus_.
  testStatus_.assign(mission_->tests.size(), TestStatus::NotRun);
  trace_.SetTest(*mission_, selectedTest_);
  host.SetPresence("Shift " + std::to_string(ShiftOfTicket(host.campaign(), *mission_)) + ": " + mission_->title);
  if (editor != nullptr) {
    // The editor works in UTF-16 and source_ holds UTF-8. These callbacks capture this, so Leave
    // has to clear them before the Bench goes away.
    editor->onTextChanged = [this](const std::wstring& text) { OnEditorTextChanged(vx::Utf16ToUtf8(text)); };
    editor->onKeyFilter = [this](const vx::ui::KeyEvent& event) { return OnEditorKey(event); };
    editor->onGutterClick = [this](std::int32_t line) { ToggleBreakpoint(line); };
    editor->onPasteTimedOut = [this] { shell()->Toast(kPasteTimedOutToast, ToastKind::Alert); };
    if (editor->viEnabled != 0) {
      editor->SetViMode(false);
      editor->SetViMode(true);
    }
  }
  // The editor's rectangle is known only after a paint, so Update hands over the keyboard later.
  focusEditorPending_ = true;
  savedFocus_ = kRunItem;
  form_.focusedId = kRunItem;
  if (ticketId_ == "7-06-last-call") host.soundtrack().RequestTrack("finale");
}

// The text is saved first. Then the shared editor loses its callbacks into this object and the
// marks that belong to this ticket, so that neither reaches the next screen that uses it.
void Bench::Leave() {
  SaveIfChanged();
  const std::shared_ptr<vx::ui::CodeEditor>& editor = shell()->editor();
  nextLine_ = 0;
  if (editor == nullptr) return;
  editor->onTextChanged = nullptr;
  editor->onKeyFilter = nullptr;
  editor->onGutterClick = nullptr;
  editor->onPasteTimedOut = nullptr;
  editor->SetCurrentLine(0);
  editor->SetMarkedLines({});
  editor->ClearLineAnnotations();
  editor->SetDiagnostics({});
}

void Bench::Update(double seconds) {
  if (mission_ == nullptr) return;
  // The clock moves first because the deadlines for autosave, retry, folder check and key clicks
  // are measured on it.
  clock_ += seconds;
  UpdateCoach();
  Shell& host = *shell();
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();
  if (focusEditorPending_ && textRect_.width >= 1 && textRect_.height >= 1) {
    focusEditorPending_ = false;
    // The rectangle came with the paint after the last frame: place the
    // editor there first, or it is still hidden and refuses the keyboard.
    host.PlaceEditor();
    host.SetEditorFocus(true);
    if (coachStep_ == 1 && editor != nullptr) editor->GoToLineColumn(ghostLine_, 1);
  }
  // Waits for the editor's new layout before scrolling. It ends early once the viewport height
  // differs from the remembered one, else when the count runs out: a count of 3 with no change
  // scrolls on the third frame.
  if (editorSettle_ > 0 && editor != nullptr) {
    --editorSettle_;
    const float height = editor->ViewportRect().height;
    if (height != editorSettleHeight_ || editorSettle_ == 0) {
      editorSettle_ = 0;
      KeepCursorVisible();
    }
  }
  // Both times must have passed: an edit moves autosaveAt_ and a failed write moves saveRetryAt_.
  if (dirty_ && clock_ >= autosaveAt_ && clock_ >= saveRetryAt_) SaveIfChanged();
  // A file changed outside is taken up only with nothing unsaved and nothing running, since it
  // replaces the text and the program.
  if (!dirty_ && !running_ && !verifying_ && clock_ >= outsideCheckAt_) {
    outsideCheckAt_ = clock_ + kFolderCheckSeconds;
    TakeChangedFirmware();
  }
  if (running_ && session_ != nullptr) AdvanceRun(seconds);
  if (verifying_) AdvanceVerify(seconds);
}

vx::Rect Bench::EditorRect() const {
  // Before the first layout there is no area to place the editor in, and the result is an empty
  // rectangle.
  if (textRect_.width < 1 || textRect_.height < 1) return vx::Rect{};
  vx::Rect rect = shell()->mainGrid().CellRectToPixels(textRect_);
  // The find bar is 1.6 or 2.4 lines high: the editor starts lower by the
  // rest of a row, so that the lines below the bar lie on the cell rows
  // that the gutter numbers.
  const std::shared_ptr<vx::ui::CodeEditor>& editor = shell()->editor();
  if (editor != nullptr && editor->lineHeight > 0) {
    const double bar = editor->FindBarRect(editor->Bounds()).height / editor->lineHeight;
    // A bar of 1.6 lines rounds up to 2 and leaves a rest of 0.4. The small tolerance keeps a bar
    // measured as 2.0005 lines from being rounded up to 3.
    const double rest = std::ceil(bar - 1e-3) - bar;
    if (rest > 1e-3) {
      // The rest is turned into pixels by the height of one cell row: 0.4 of a 20 pixel row lowers
      // the top by 8. The height shrinks by as much, so the bottom edge stays put.
      const auto drop = static_cast<float>(rest * rect.height / textRect_.height);
      rect.y += drop;
      rect.height -= drop;
    }
  }
  return rect;
}

// Gives the seconds until the Bench next has something to do or redraw: 0 means the next frame,
// infinity means nothing is due.
double Bench::NextChangeIn() const {
  if (mission_ == nullptr) return std::numeric_limits<double>::infinity();
  if (running_ || verifying_ || focusEditorPending_ || editorSettle_ > 0) return 0;
  double next = std::numeric_limits<double>::infinity();
  // The later deadline counts, as in Update: at clock 10 with autosave at 12 and retry at 15 the
  // answer is 5. An overdue save gives 0.
  if (dirty_) next = std::max(std::max(autosaveAt_, saveRetryAt_) - clock_, 0.0);
  // A highlight lasts while clock - changed < kInspectorHighlightSeconds.
  auto highlightEnd = [this, &next](double changed) {
    const double left = changed + kInspectorHighlightSeconds - clock_;
    // A highlight that has already ended must not pull the result down to a negative time.
    if (left > 0) next = std::min(next, left);
  };
  for (const double changed : inspector_.registerChanged) highlightEnd(changed);
  for (const double changed : inspector_.ramChanged) highlightEnd(changed);
  return next;
}

Cue Bench::MusicCue() const {
  // The celebration is timed on the shell's clock, not on clock_, and takes precedence over a run.
  if (celebrateUntil_ > shell()->clock()) return Cue::Celebration;
  if (running_ || verifying_) return Cue::BenchRunning;
  return Cue::BenchIdle;
}

// Fills source_, the editor, the ghost hint and the program from one slot. A slot that cannot be
// loaded gets the ticket's starter text, preceded by the coach's lines while coaching is on.
// Unsaved text is overwritten, so SwitchFirmwareSlot saves first.
void Bench::LoadFirmwareSlot(std::uint32_t newSlot) {
  assert(mission_ != nullptr);
  Shell& host = *shell();
  slot_ = newSlot;
  std::string text;
  bool loaded = false;
  loaded = host.LoadFirmware(ticketId_, static_cast<std::int32_t>(slot_), text);
  const CoachEntry* coach = host.FindCoachConst(ticketId_);
  if (!loaded) {
    text.clear();
    if (coach != nullptr && host.IsCoaching(ticketId_)) {
      for (const std::string& line : coach->lines) text += line + "\n";
    }
    text += mission_->starter;
  }
  loadedText_ = text;
  source_ = text;
  ghostLine_ = FirstBlankLine(text);
  ghostText_.clear();
  if (coach != nullptr) {
    ghostText_ = coach->ghost;
    if (coach->bytes && !mission_->reference_runs.empty() && !mission_->reference_runs[0].tx.empty()) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const std::uint8_t byte = mission_->reference_runs[0].tx[0].byte;
      // The two halves of the byte pick the hex digits: $4F gives 4 and 15, hence "tx $4F".
      ghostText_ = std::string("tx $") + kHex[byte >> 4] + kHex[byte & 15];
    }
  }
  analysedSource_.clear();
  if (host.editor() != nullptr) host.editor()->SetText(vx::Utf8ToUtf16(text), vx::ui::TextNotify::kSilent);
  Assemble();
  // The session was built with a pointer to program_, which Assemble has just replaced, so it must
  // go before anything steps it.
  StopRun();
}

void Bench::TakeChangedFirmware() {
  Shell& host = *shell();
  const auto slot = static_cast<std::int32_t>(slot_);
  std::string text;
  if (!host.FirmwareChangedOutside(ticketId_, slot) || !host.TakeChangedFirmware(ticketId_, slot, text)) return;
  loadedText_ = text;
  source_ = text;  // the editor's change below is then no edit of the player's
  // The replacement is undoable, so the player can get back the text that stood here before.
  if (host.editor() != nullptr) host.editor()->ReplaceTextUndoable(vx::Utf8ToUtf16(text));
  Assemble();
}

void Bench::SwitchFirmwareSlot(std::uint32_t newSlot) {
  if (mission_ == nullptr || newSlot == slot_ || newSlot >= static_cast<std::uint32_t>(tb::kFirmwareSlots)) return;
  Shell& host = *shell();
  SaveIfChanged();
  // The slot being left could not be written (the toast says why): stay on
  // it, since loading another slot would drop its unsaved text.
  if (dirty_) return;
  // Breakpoints are bare line numbers and would land on unrelated lines of the other slot's text.
  breakpoints_.clear();
  LoadFirmwareSlot(newSlot);
  if (host.editor() != nullptr) host.editor()->SetDiagnostics({});
  KeepSlotInProgress();
  host.PlaySound(InterfaceSound::Change);
  SetMessage("Firmware slot " + std::to_string(slot_ + 1) + ".", MessageKind::Plain);
}

// Returns true only when a file was written. False covers a failed write as well as nothing to
// save, so a caller that needs to know the difference looks at dirty_.
bool Bench::SaveIfChanged() {
  if (!dirty_ || mission_ == nullptr) return false;
  Shell& host = *shell();
  bool wrote = false;
  if (host.KeepsFiles()) {
    // A failed write shows the Shell's standing notice with its reason.
    if (!host.SaveFirmware(ticketId_, static_cast<std::int32_t>(slot_), source_)) {
      // dirty_ stays set, and the retry time keeps Update from trying again on every frame.
      saveRetryAt_ = clock_ + kSaveRetryDelay;
      return false;
    }
    wrote = true;
  }
  // Where the shell keeps no files the text also counts as saved, though the result is false.
  dirty_ = false;
  saveRetryAt_ = 0;
  KeepSlotInProgress();
  return wrote;
}

void Bench::KeepSlotInProgress() {
  shell()->ChangeProgress(
      [this](tb::Progress& progress) { progress.tickets[ticketId_].slot = static_cast<std::int32_t>(slot_); },
      Persist::Later);
}

// The editor is set silently and the handler called directly, so the change is handled once, and
// also when there is no editor.
void Bench::SetEditorText(std::string_view text) {
  if (shell()->editor() != nullptr) {
    shell()->editor()->SetText(vx::Utf8ToUtf16(text), vx::ui::TextNotify::kSilent);
  }
  OnEditorTextChanged(text);
}

void Bench::OnEditorTextChanged(std::string_view text) {
  // The editor may report text that is already in source_, as after TakeChangedFirmware; that must
  // not mark it dirty or end a run.
  if (text == source_) return;
  Shell& host = *shell();
  source_ = std::string(text);
  dirty_ = true;
  // Each edit pushes the save back, so it happens after a pause in typing.
  autosaveAt_ = clock_ + kAutosaveDelay;
  if (host.settings().key_clicks && clock_ - lastClickAt_ > kKeyClickGap) {
    host.PlaySound(InterfaceSound::Key, kKeyClickGain);
    lastClickAt_ = clock_;
  }
  if (mission_ == nullptr) return;
  Assemble();
  StopRun();
  verifying_ = false;
  inspection_.Cancel();
  if (host.editor() != nullptr) host.editor()->SetDiagnostics({});
}

void Bench::SetMessage(std::string_view text, MessageKind kind) {
  message_ = std::string(text);
  messageIsFailure_ = kind == MessageKind::Failure;
}

Bench::EditorRows Bench::MeasureEditorRows() const {
  const Shell& host = *shell();
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();
  if (editor == nullptr || textRect_.height < 1) return {};
  const vx::Rect viewport = editor->ViewportRect();
  if (viewport.height <= 0) return {};
  // Rows as the grid lays them over the text area; the editor's first line
  // starts where its viewport does, below the find bar while that is open.
  const vx::Rect text = host.BaseGridRectToDips(host.mainGrid().CellRectToPixels(textRect_));
  if (text.height <= 0) return {};
  // Example: with rows 16 high, a viewport starting 32 below the text area gives barRows 2, and a
  // scroll of 80 gives scrollRows 5.
  const double row = text.height / textRect_.height;
  return {.known = true,
          .barRows = std::max(0.0, (viewport.y - text.y) / row),
          .scrollRows = editor->SaveViewState().scrollY / row};
}

// The number of lines scrolled off the top, rounded: 4.6 gives 5. Zero also stands for an unknown
// layout.
std::uint32_t Bench::EditorTopLine() const {
  const EditorRows rows = MeasureEditorRows();
  const double top = std::round(rows.scrollRows);
  return !rows.known || top < 1 ? 0 : static_cast<std::uint32_t>(top);
}

std::int32_t Bench::LineAtTextRow(std::int32_t row) const {
  const EditorRows rows = MeasureEditorRows();
  if (!rows.known) return row + 1;
  // The middle of the row decides. With barRows 2 and scrollRows 5, row 1 lies under the bar and
  // gives 0, while row 2 gives floor(5.5) + 1 = 6.
  const double middle = row + 0.5;
  if (middle < rows.barRows) return 0;
  return static_cast<std::int32_t>(std::floor(middle - rows.barRows + rows.scrollRows)) + 1;
}

std::int32_t Bench::TextRowOfLine(std::int32_t line) const {
  const EditorRows rows = MeasureEditorRows();
  const std::int32_t row =
      rows.known ? static_cast<std::int32_t>(std::ceil(line - 1.5 + rows.barRows - rows.scrollRows)) : line - 1;
  if (row < 0 || row >= textRect_.height || LineAtTextRow(row) != line) return -1;
  return row;
}

void Bench::KeepCursorVisible() {
  const std::shared_ptr<vx::ui::CodeEditor>& editor = shell()->editor();
  if (editor == nullptr || textRect_.height < 1) return;
  const float height = editor->ViewportRect().height;
  if (height <= 0) return;
  const std::int64_t rows = textRect_.height;
  const std::int64_t line = editor->CursorLine();
  const std::int64_t top = EditorTopLine();
  std::int64_t newTop = line > top + rows ? line - rows : top;
  if (line - 1 < newTop) newTop = line - 1;
  vx::ui::EditorViewState view = editor->SaveViewState();
  const float scroll = static_cast<float>(std::max<std::int64_t>(newTop, 0)) * (height / static_cast<float>(rows));
  // A difference under half a unit is rounding, and leaving it alone keeps the view from
  // jittering.
  if (std::fabs(scroll - view.scrollY) >= 0.5f) {
    view.scrollY = scroll;
    editor->RestoreViewState(view);
  }
}

}  // namespace Vesk
