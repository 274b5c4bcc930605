// Writable access to a Bench's private state for staging and reading back a
// test: the record, the layout rectangles the pointer tests click into, the
// coach state, and the internal steps (editor callbacks, run and verify
// frames, form events, layout, marks, coaching, the editor's key hook, vi
// commands) a test drives on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/bench/bench.h"

namespace Vesk {

// Gives tests a thin handle on one Bench: accessors hand out references to its fields, and the
// other methods forward to a Bench method with the same arguments and result. Bench has to name
// this struct as a friend, so renaming it or moving it out of the namespace stops the tests from
// compiling. The handle keeps no state of its own, so a value staged through a field is what the
// next forwarded step works on. Writing a field runs no Bench code, so whatever depends on it
// stays as it was until a step updates it.
struct BenchTestAccess {
  // Held by reference and not owned: the Bench must outlive the handle, and copies of the handle
  // all reach the same Bench.
  Bench& bench;

  // The deduced auto& follows the field's own type, so a type change in Bench needs no edit here.
  // Callers need auto& as well to keep write access, since a plain auto variable takes a copy.
  auto& ticketId() { return bench.ticketId_; }
  auto& mission() { return bench.mission_; }
  auto& slot() { return bench.slot_; }
  auto& source() { return bench.source_; }
  auto& program() { return bench.program_; }
  auto& selectedTest() { return bench.selectedTest_; }
  auto& session() { return bench.session_; }
  auto& history() { return bench.history_; }
  auto& trace() { return bench.trace_; }
  auto& inspector() { return bench.inspector_; }
  auto& running() { return bench.running_; }
  auto& runCarry() { return bench.runCarry_; }
  auto& voicedEvents() { return bench.voicedEvents_; }
  auto& lastVoiceTime() { return bench.lastVoiceTime_; }
  auto& verifying() { return bench.verifying_; }
  auto& verifyShown() { return bench.verifyShown_; }
  auto& verdict() { return bench.verdict_; }
  auto& testStatus() { return bench.testStatus_; }
  auto& inspection() { return bench.inspection_; }
  auto& inspectionDeck() { return bench.inspectionDeck_; }
  auto& inspectionShown() { return bench.inspectionShown_; }
  auto& inspectionStatus() { return bench.inspectionStatus_; }
  auto& inspectionCase() { return bench.inspectionCase_; }
  // Asked of Bench on each call and returned by value, so it cannot be assigned; a test changes
  // the answer through the state behind it.
  bool InspectionSelected() const { return bench.InspectionSelected(); }
  std::int32_t TestRows() const { return bench.TestRows(); }
  // Assigning here goes around SetMessage, so messageIsFailure() keeps its earlier value unless
  // the test sets it too.
  auto& message() { return bench.message_; }
  auto& messageIsFailure() { return bench.messageIsFailure_; }
  auto& hintsShown() { return bench.hintsShown_; }
  auto& breakpoints() { return bench.breakpoints_; }
  auto& dirty() { return bench.dirty_; }
  auto& clock() { return bench.clock_; }
  auto& celebrateUntil() { return bench.celebrateUntil_; }
  auto& lastClickAt() { return bench.lastClickAt_; }
  auto& wide() { return bench.wide_; }
  auto& referenceEditorWidth() { return bench.referenceEditorWidth_; }
  auto& sidePane() { return bench.sidePane_; }
  auto& specJump() { return bench.specJump_; }
  auto& form() { return bench.form_; }
  auto& specScroll() { return bench.specScroll_; }
  // The rectangle accessors compute nothing; they show what Bench last stored, so read them after
  // the step that places them.
  auto& specRect() { return bench.specRect_; }
  auto& editorRect() { return bench.editorRect_; }
  auto& cardRect() { return bench.cardRect_; }
  auto& lineRect() { return bench.lineRect_; }
  auto& traceRect() { return bench.traceRect_; }
  auto& zoomInRect() { return bench.zoomInRect_; }
  auto& zoomOutRect() { return bench.zoomOutRect_; }
  auto& wholeRect() { return bench.wholeRect_; }
  auto& textRect() { return bench.textRect_; }
  auto& gutterRect() { return bench.gutterRect_; }
  auto& slotTabRects() { return bench.slotTabRects_; }
  auto& nextLine() { return bench.nextLine_; }
  auto& testTabRects() { return bench.testTabRects_; }
  auto& specLinks() { return bench.specLinks_; }
  auto& hasPointerCell() { return bench.hasPointerCell_; }
  // Separate from hasPointerCell(): writing one leaves the other unchanged.
  auto& pointerCell() { return bench.pointerCell_; }
  auto& shownButtons() { return bench.shownButtons_; }
  auto& savedFocus() { return bench.savedFocus_; }
  auto& helpPresses() { return bench.helpPresses_; }
  auto& buttonRects() { return bench.buttonRects_; }
  auto& messageWidth() { return bench.messageWidth_; }
  auto& messageRowsMax() { return bench.messageRowsMax_; }
  auto& speedOnRule() { return bench.speedOnRule_; }
  auto& editorRows() { return bench.editorRows_; }
  auto& editorSettle() { return bench.editorSettle_; }
  auto& editorSettleHeight() { return bench.editorSettleHeight_; }
  auto& coachStep() { return bench.coachStep_; }
  auto& coachLine() { return bench.coachLine_; }
  auto& coachByte() { return bench.coachByte_; }
  auto& coachPrompt() { return bench.coachPrompt_; }
  auto& failureExplanation() { return bench.failureExplanation_; }
  auto& loadedText() { return bench.loadedText_; }
  auto& ghostLine() { return bench.ghostLine_; }
  auto& ghostText() { return bench.ghostText_; }
  auto& focusShown() { return bench.focusShown_; }

  // The view is passed on without a copy, so its characters must stay valid for the whole call.
  void OnEditorTextChanged(std::string_view text) { bench.OnEditorTextChanged(text); }
  void SetMessage(std::string_view text, MessageKind kind) { bench.SetMessage(text, kind); }
  void KeepCursorVisible() { bench.KeepCursorVisible(); }
  std::uint32_t EditorTopLine() const { return bench.EditorTopLine(); }
  std::int32_t EditorLineCount() const { return bench.EditorLineCount(); }
  bool PrepareSession() { return bench.PrepareSession(); }
  // The step is given in seconds, and this wrapper does not itself move clock().
  void AdvanceRun(double seconds) { bench.AdvanceRun(seconds); }
  void AdvanceVerify(double seconds) { bench.AdvanceVerify(seconds); }
  void PlayLineEvents(bool audible) { bench.PlayLineEvents(audible); }
  void ApplyFormEvent(const FormEvent& event) { bench.ApplyFormEvent(event); }
  void Layout(const CellRect& area) { bench.Layout(area); }
  // Both row arguments are non-const references handed straight to Bench, so the caller needs two
  // std::int32_t variables, not literals.
  std::vector<SpecRow> BuildSpecRows(std::uint32_t width, std::int32_t& tipsRow, std::int32_t& hintsRow) const {
    return bench.BuildSpecRows(width, tipsRow, hintsRow);
  }
  std::vector<std::string> WrapMessage(std::int32_t width, std::string_view text, MessageBreaks breaks) const {
    return bench.WrapMessage(width, text, breaks);
  }
  // Draws with the caller's painter, so the test can look at the cells afterwards.
  void MarkCells(Painter& painter, const CellRect& rect) { bench.MarkCells(painter, rect); }
  void MarkCellsSolid(Painter& painter, const CellRect& rect) { bench.MarkCellsSolid(painter, rect); }
  void UpdateCoach() { bench.UpdateCoach(); }
  void CoachProgress(std::string_view stage) { bench.CoachProgress(stage); }
  std::int32_t CoachRegisterIndex() const { return bench.CoachRegisterIndex(); }
  std::string ComposeWithGhostLine(std::string_view text) const { return bench.ComposeWithGhostLine(text); }
  bool OnEditorKey(const vx::ui::KeyEvent& event) { return bench.OnEditorKey(event); }
  void RunViCommand(std::string_view text) { bench.RunViCommand(text); }
};

namespace testing {

// Being inline lets several test files include this header without duplicate definitions. The
// returned handle may be a temporary: a reference taken from it points into the Bench and stays
// usable after the handle is gone.
inline BenchTestAccess Stage(Bench& bench) { return BenchTestAccess{bench}; }

}  // namespace testing
}  // namespace Vesk
